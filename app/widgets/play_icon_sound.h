#pragma once

#include <string_view>

#include <QString>
#include <QUrl>

class QSoundEffect;

namespace wendrel::app {

enum class IconSound {
  None,         // an empty name plays nothing
  SpeakerBeep,  // "65535": the desktop's plain beep
  Sound,        // a sound to play: one of the program's own, or a sound file
};

struct IconSoundSource {
  IconSound kind = IconSound::None;
  QUrl source;  // for a Sound
};

// What a sound name asks for, in any letter case: "MB_ICONINFORMATION", "MB_ICONEXCLAMATION",
// "MB_ICONQUESTION" and "MB_ICONERROR" each the program's own sound for that kind of message, "BEEP" and
// "0" its default sound, "65535" the plain beep. Any other name is a sound file: a bare name beside the
// program (in its folder), a path as it is.
IconSoundSource SoundForName(std::string_view name, const QString& programFolder);

// Starts the sound a name asks for and returns at once. Answers the effect that plays it, which stays
// with the application for the next time; nullptr when there is nothing to play.
QSoundEffect* PlayIconSound(std::string_view name);

}  // namespace wendrel::app
