/*
 * Maps printer media names to a table of paper codes and sizes in points, reads the default CUPS
 * destination's medium and orientation within a time bound, and sizes a page bitmap for a paper.
 * PaperOf first resolves a medium with KnownMedium and PaperCodeOfMedia: a listed medium takes its
 * size from the table through PaperSizeOfCode, and any other medium keeps its own size, converted
 * from hundredths of millimetres and capped. ReadDefaultPaper runs ReadFromScheduler on a detached
 * thread and shares a heap-held answer block with it. PageBitmapSize turns a paper into pixels and
 * lowers the resolution when the bitmap would be too large.
 */
#include "output/printer_info.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace wendrel::output {
namespace {

// One row of the paper table. A row with an empty Media still gives its size to PaperSizeOfCode,
// but PaperCodeOfMedia never returns its code.
struct PaperEntry {
  int32_t Code;
  int32_t Width, Height;   // points
  std::string_view Media;  // PWG name; empty for codes that no medium selects
};

// The paper codes and their sizes in points, exactly (A4 is 605 x 856), with the PWG medium of each.
constexpr PaperEntry kPapers[] = {
    {1, 612, 792, "na_letter_8.5x11in"},
    {3, 792, 1224, "na_ledger_11x17in"},
    {4, 1224, 792, ""},
    {5, 612, 1008, "na_legal_8.5x14in"},
    {6, 396, 612, "na_invoice_5.5x8.5in"},
    {7, 522, 756, "na_executive_7.25x10.5in"},
    {8, 856, 1210, "iso_a3_297x420mm"},
    {9, 605, 856, "iso_a4_210x297mm"},
    {10, 605, 856, ""},
    {11, 427, 605, "iso_a5_148x210mm"},
    {12, 720, 1019, "jis_b4_257x364mm"},
    {13, 525, 741, "jis_b5_182x257mm"},
    {14, 612, 936, "na_foolscap_8.5x13in"},
    {15, 620, 792, "na_quarto_8.5x10.83in"},
    {16, 720, 1008, "na_10x14_10x14in"},
    {17, 792, 1224, ""},
    {19, 279, 639, "na_number-9_3.875x8.875in"},
    {20, 297, 684, "na_number-10_4.125x9.5in"},
    {21, 324, 747, "na_number-11_4.5x10.375in"},
    {22, 342, 792, "na_number-12_4.75x11in"},
    {23, 360, 828, "na_number-14_5x11.5in"},
    {24, 1224, 1728, "na_c_17x22in"},
    {25, 1584, 2448, "na_d_22x34in"},
    {26, 2448, 3168, "na_e_34x44in"},
    {27, 317, 634, "iso_dl_110x220mm"},
    {28, 467, 660, "iso_c5_162x229mm"},
    {29, 934, 1319, "iso_c3_324x458mm"},
    {30, 660, 934, "iso_c4_229x324mm"},
    {31, 329, 467, "iso_c6_114x162mm"},
    {32, 328, 660, "iso_c6c5_114x229mm"},
    {33, 720, 1017, "iso_b4_250x353mm"},
    {34, 507, 720, "iso_b5_176x250mm"},
    {35, 507, 360, "iso_b6_125x176mm"},
    {37, 279, 540, "na_monarch_3.875x7.5in"},
    {38, 261, 468, "na_personal_3.625x6.5in"},
    {39, 1071, 792, "na_fanfold-us_11x14.875in"},
    {40, 612, 864, "na_fanfold-eur_8.5x12in"},
    {41, 612, 936, ""},
};

// The largest size is the 2448 x 3168 row (code 26), and custom sizes are capped to it. The
// default size is the letter row.
constexpr int32_t kLargestWidth = 2448, kLargestHeight = 3168;
constexpr int32_t kDefaultWidth = 612, kDefaultHeight = 792;

// The product is taken in 64 bits and then truncated, so 21000 hundredths becomes 21000 * 72 /
// 2540 = 595.27, giving 595 points.
int32_t HundredthsToPoints(int32_t hundredths) { return static_cast<int32_t>(hundredths * 72LL / 2540); }

// A medium by its PWG, legacy IPP or PPD name ("iso_a4_210x297mm", "iso-a4", "A4").
const pwg_media_t* KnownMedium(const std::string& name) {
  // Lookups run in order (PWG, then legacy, then PPD), and the first match wins.
  if (name.empty()) return nullptr;
  if (const pwg_media_t* pwg = pwgMediaForPWG(name.c_str())) return pwg;
  if (const pwg_media_t* pwg = pwgMediaForLegacy(name.c_str())) return pwg;
  return pwgMediaForPPD(name.c_str());
}

// Gives up a scheduler read that is not answered within the bound.
int GiveUp(http_t*, void*) { return 0; }

// This deleter makes the unique_ptr close the connection on every return path of
// ReadFromScheduler.
struct CloseHttp {
  void operator()(http_t* http) const { httpClose(http); }
};

}  // namespace

// This is a linear scan over codes that appear once each. The out-parameters are written in every
// case, with letter size when the function returns false.
bool PaperSizeOfCode(int32_t code, int32_t& widthPoints, int32_t& heightPoints) {
  for (const auto& paper : kPapers) {
    if (paper.Code == code) {
      widthPoints = paper.Width;
      heightPoints = paper.Height;
      return true;
    }
  }
  widthPoints = kDefaultWidth;
  heightPoints = kDefaultHeight;
  return false;
}

int32_t PaperCodeOfMedia(std::string_view media) {
  if (media.empty()) return -1;
  const std::string name(media);
  const pwg_media_t* pwg = KnownMedium(name);
  // A name that CUPS does not know is compared as given.
  const std::string_view pwgName = pwg && pwg->pwg ? std::string_view(pwg->pwg) : media;
  for (const auto& paper : kPapers) {
    if (!paper.Media.empty() && paper.Media == pwgName) return paper.Code;
  }
  return -1;
}

TXpPaper PaperOf(std::string_view media, int32_t hundredthsWide, int32_t hundredthsLong,
                 std::string_view orientationRequested) {
  TXpPaper paper;
  paper.SizeCode = PaperCodeOfMedia(media);
  // A nonnegative code can come only from the table, so PaperSizeOfCode finds it here.
  if (paper.SizeCode >= 0) {
    PaperSizeOfCode(paper.SizeCode, paper.WidthPoints, paper.HeightPoints);
  } else {
    const std::string name(media);
    // A medium known to CUPS supplies its own dimensions, replacing the ones passed in.
    if (const pwg_media_t* pwg = KnownMedium(name)) {
      hundredthsWide = pwg->width;
      hundredthsLong = pwg->length;
    }
    paper.SizeCode = TXpPaper::kCustomSize;
    // A non-positive size falls back to letter. A large one is capped: 300000 hundredths gives
    // 8503 points, which becomes 2448.
    paper.WidthPoints =
        hundredthsWide > 0 ? std::min(HundredthsToPoints(hundredthsWide), kLargestWidth) : kDefaultWidth;
    paper.HeightPoints =
        hundredthsLong > 0 ? std::min(HundredthsToPoints(hundredthsLong), kLargestHeight) : kDefaultHeight;
    // This catches sizes that truncate to zero, such as 1 hundredth, which is 0 points.
    if (paper.WidthPoints <= 0) paper.WidthPoints = kDefaultWidth;
    if (paper.HeightPoints <= 0) paper.HeightPoints = kDefaultHeight;
  }
  // In IPP, orientation-requested 4 is landscape and 5 is reverse landscape.
  paper.Orientation =
      orientationRequested == "4" || orientationRequested == "5" ? TXpPaper::kLandscape : TXpPaper::kPortrait;
  if (paper.Orientation == TXpPaper::kLandscape) std::swap(paper.WidthPoints, paper.HeightPoints);
  return paper;
}

namespace {

// If the connection fails or there is no default destination, the result is the
// default-constructed paper: codes -1 and letter size.
TXpPaper ReadFromScheduler(std::chrono::milliseconds bound) {
  const int msec = static_cast<int>(bound.count());
  std::unique_ptr<http_t, CloseHttp> http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, msec, nullptr));
  if (!http) return {};
  // A timeout callback that returns 0 makes CUPS abandon the pending read instead of waiting
  // again.
  httpSetTimeout(http.get(), msec / 1000.0, GiveUp, nullptr);

  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(http.get(), &dests);
  TXpPaper paper;
  // With a null name, cupsGetDest picks the default destination among those cupsGetDests2
  // returned.
  if (cups_dest_t* dest = cupsGetDest(nullptr, nullptr, count, dests)) {
    const char* media = cupsGetOption("media", dest->num_options, dest->options);
    const char* orientation = cupsGetOption("orientation-requested", dest->num_options, dest->options);
    cups_size_t size{};
    if (!media || !*media) {
      if (cups_dinfo_t* info = cupsCopyDestInfo(http.get(), dest)) {
        // If no default medium is found, size stays zeroed, so PaperOf falls back to letter.
        if (cupsGetDestMediaDefault(http.get(), dest, info, 0, &size)) media = size.media;
        cupsFreeDestInfo(info);
      }
    }
    // A destination with no medium at all is still a printer: it prints on its default paper.
    paper = PaperOf(media ? media : "", size.width, size.length, orientation ? orientation : "");
  }
  // PaperOf has finished with the media and orientation strings before the destinations that hold
  // them are freed.
  cupsFreeDests(count, dests);
  return paper;
}

}  // namespace

TXpPaper ReadDefaultPaper(std::chrono::milliseconds bound) {
  // The library retries its requests, each with its own timeout, so the whole read runs aside and is
  // given up at the deadline; the reader then finishes on its own and nobody waits for it.
  struct Answer {
    std::mutex Lock;
    std::condition_variable Done;
    bool Ready = false;
    TXpPaper Paper;
  };
  // The shared_ptr keeps the answer alive for the detached reader after a timed-out caller has
  // returned.
  auto answer = std::make_shared<Answer>();
  // The reader's thread sees the scheduler this one does; a host name keeps its port.
  std::string server = cupsServer();
  if (!server.empty() && server.front() != '/') server += ":" + std::to_string(ippPort());
  std::thread([answer, bound, server] {
    cupsSetServer(server.c_str());
    const TXpPaper paper = ReadFromScheduler(bound);
    std::lock_guard lock(answer->Lock);
    answer->Paper = paper;
    answer->Ready = true;
    answer->Done.notify_all();
  }).detach();
  std::unique_lock lock(answer->Lock);
  // The predicate also catches an answer stored before the wait begins. A timeout gives the
  // fallback paper.
  if (!answer->Done.wait_for(lock, 2 * bound, [&] { return answer->Ready; })) return {};
  return answer->Paper;
}

TXpBitmapSize PageBitmapSize(const TXpPaper& paper, int32_t dpiX, int32_t dpiY) {
  TXpBitmapSize size;
  // A non-positive resolution becomes 96 dpi. At 96 dpi, letter (612 x 792 points) gives 816 x
  // 1056 pixels.
  size.DpiX = dpiX > 0 ? dpiX : 96;
  size.DpiY = dpiY > 0 ? dpiY : 96;
  auto fit = [&] {
    // The fallback paper (SizeCode -1) is sized as 8.5 x 11 inches straight from the resolutions.
    if (paper.SizeCode < 0) {
      size.Width = size.DpiX * 17 / 2;
      size.Height = size.DpiY * 11;
    } else {
      size.Width = static_cast<int32_t>(int64_t{size.DpiX} * paper.WidthPoints / 72);
      size.Height = static_cast<int32_t>(int64_t{size.DpiY} * paper.HeightPoints / 72);
    }
  };
  fit();
  // The size is computed in double to avoid overflow, at 4 bytes per pixel.
  const double bytes = 4.0 * size.Width * size.Height;
  if (bytes > TXpBitmapSize::kMaxBitmapBytes) {
    // The square root scales both axes so that the area shrinks by the byte ratio. At 600 dpi,
    // 2448 x 3168 points is 20400 x 26400 pixels, about 2.15e9 bytes. The shrink factor is 0.353,
    // so the resolution becomes 211 and the bitmap 7174 x 9284, about 2.66e8 bytes, which is under
    // the cap.
    const double shrink = std::sqrt(TXpBitmapSize::kMaxBitmapBytes / bytes);
    size.DpiX = std::max(1, static_cast<int32_t>(size.DpiX * shrink));
    size.DpiY = std::max(1, static_cast<int32_t>(size.DpiY * shrink));
    fit();
  }
  return size;
}

}  // namespace wendrel::output
