#!/usr/bin/env bash
# Makes the certificates the TLS tests use, in the folder given:
#   ca.pem                  the test authority the client is told to trust
#   good.pem/.key           localhost and 127.0.0.1, issued through an intermediate (chain in good.pem)
#   expired.pem/.key        localhost, valid only in 2020
#   wronghost.pem/.key      wrong.example only
#   untrusted.pem/.key      localhost, issued by an authority nobody trusts
#   trusted/                the test authority as a hashed folder, for SSL_CERT_DIR
set -euo pipefail
cd "$1"

new_key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null; }

# A self-signed authority: name, common name.
new_authority() {
  new_key "$1"
  openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days 3650 -out "$1.pem" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
  mkdir -p "$1.db"
  : >"$1.db/index.txt"
  echo 1000 >"$1.db/serial"
}

# Signs a request with an authority through 'openssl ca', which alone can set dates in the past.
# issue AUTHORITY NAME SUBJECT EXTENSIONS [ca options...]
issue() {
  local authority=$1 name=$2 subject=$3 extensions=$4
  shift 4
  new_key "$name"
  openssl req -new -key "$name.key" -subj "$subject" -out "$name.csr"
  cat >"$name.cnf" <<CNF
[ca]
default_ca = test_ca
[test_ca]
database = $authority.db/index.txt
serial = $authority.db/serial
new_certs_dir = $authority.db
certificate = $authority.pem
private_key = $authority.key
default_md = sha256
default_days = 365
policy = any_name
unique_subject = no
copy_extensions = none
[any_name]
commonName = supplied
[extensions]
$extensions
CNF
  openssl ca -batch -notext -config "$name.cnf" -extensions extensions -in "$name.csr" -out "$name.pem" "$@" 2>/dev/null
}

server_extensions() {
  printf 'basicConstraints = critical,CA:FALSE\nextendedKeyUsage = serverAuth\nsubjectAltName = %s\n' "$1"
}

new_authority ca "Wendrel Test Root"
new_authority stranger "Unknown Test Root"
issue ca intermediate "/CN=Wendrel Test Intermediate" \
  "basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign"
mkdir -p intermediate.db && : >intermediate.db/index.txt && echo 2000 >intermediate.db/serial

issue intermediate good "/CN=localhost" "$(server_extensions DNS:localhost,IP:127.0.0.1)"
cat intermediate.pem >>good.pem
issue ca expired "/CN=localhost" "$(server_extensions DNS:localhost,IP:127.0.0.1)" \
  -startdate 20200101000000Z -enddate 20201231000000Z
issue ca wronghost "/CN=wrong.example" "$(server_extensions DNS:wrong.example)"
issue stranger untrusted "/CN=localhost" "$(server_extensions DNS:localhost,IP:127.0.0.1)"

mkdir -p trusted
cp ca.pem trusted/
openssl rehash trusted
