#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace wendrel::output {

// The paper of the default printer. SizeCode is a code of the paper table (1 letter, 9 A4, ...) and
// Orientation 1 portrait or 2 landscape; both are -1 when no printer answered, and the page is then
// 8.5 x 11 inches.
struct TXpPaper {
  static constexpr int32_t kPortrait = 1;
  static constexpr int32_t kLandscape = 2;
  // A size code for media the paper table does not list; its size is the scheduler's.
  static constexpr int32_t kCustomSize = 256;

  int32_t SizeCode = -1;
  int32_t Orientation = -1;
  // Points (1/72 inch) as the paper lies, width and height already exchanged for landscape.
  int32_t WidthPoints = 612;
  int32_t HeightPoints = 792;
};

// How long the scheduler may take to connect and to answer before the fallback is used.
inline constexpr std::chrono::milliseconds kPrinterAnswerBound{1500};

// The size in points of a paper code as the paper table gives it; 612 x 792 and false for a code the table
// does not list.
bool PaperSizeOfCode(int32_t code, int32_t& widthPoints, int32_t& heightPoints);
// The code of a PWG or legacy media name ("iso_a4_210x297mm", "A4", "na_letter_8.5x11in"); -1 for a
// medium the table does not list.
int32_t PaperCodeOfMedia(std::string_view media);
// The paper of a medium and an "orientation-requested" value (4 and 5 are landscape). A medium outside
// the table keeps its own size in hundredths of millimetres, capped at the table's largest paper.
TXpPaper PaperOf(std::string_view media, int32_t hundredthsWide, int32_t hundredthsLong,
                 std::string_view orientationRequested);

// Reads the default destination of the CUPS scheduler (CUPS_SERVER and the user's lpoptions apply).
// Gives up after twice bound; any failure gives the fallback paper.
TXpPaper ReadDefaultPaper(std::chrono::milliseconds bound = kPrinterAnswerBound);

// The page bitmap for a paper: resolution x points / 72, truncated. The fallback paper is 8.5 x 11
// inches. Resolutions are lowered in proportion when the bitmap would pass kMaxBitmapBytes.
struct TXpBitmapSize {
  static constexpr int64_t kMaxBitmapBytes = 256LL * 1024 * 1024;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t DpiX = 96;
  int32_t DpiY = 96;
};
TXpBitmapSize PageBitmapSize(const TXpPaper& paper, int32_t dpiX, int32_t dpiY);

}  // namespace wendrel::output
