#pragma once

#include <string_view>

namespace wendrel::app {

enum class IconSound {
  None,        // an empty name plays nothing
  Beep,        // one of the message-box sounds or the default beep
  NamedSound,  // a sound resource or file, which this platform has no player for
};

// What a sound name asks for: "MB_ICONINFORMATION", "MB_ICONEXCLAMATION", "MB_ICONQUESTION",
// "MB_ICONERROR", "BEEP", "0" and "65535" in any letter case beep.
IconSound SoundForName(std::string_view name);

// Plays the sound a name asks for. The desktop offers one beep for all message-box sounds; a named
// sound file has no player here and stays silent.
void PlayIconSound(std::string_view name);

}  // namespace wendrel::app
