// A shared library that stands where libcurl is looked for but is not libcurl: it has none of its functions,
// so a program that finds it first cannot use it.
extern "C" int wendrel_not_curl() { return 0; }
