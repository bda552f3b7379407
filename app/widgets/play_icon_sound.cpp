#include "app/widgets/play_icon_sound.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include <QApplication>

namespace wendrel::app {

namespace {

constexpr std::array<std::string_view, 7> kBeepNames = {
    "MB_ICONINFORMATION", "MB_ICONEXCLAMATION", "MB_ICONQUESTION", "MB_ICONERROR", "BEEP", "0", "65535"};

}  // namespace

IconSound SoundForName(std::string_view name) {
  if (name.empty()) return IconSound::None;
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return std::find(kBeepNames.begin(), kBeepNames.end(), upper) != kBeepNames.end() ? IconSound::Beep
                                                                                    : IconSound::NamedSound;
}

void PlayIconSound(std::string_view name) {
  if (SoundForName(name) == IconSound::Beep) QApplication::beep();
}

}  // namespace wendrel::app
