/*
 * Maps a sound name to a plain beep, one of the program's built-in resources or a sound file, and
 * plays it through one cached QSoundEffect for each source.
 */
#include "app/widgets/play_icon_sound.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>
#include <utility>

#include <QApplication>
#include <QPointer>
#include <QSoundEffect>

namespace wendrel::app {

namespace {

// The program's own sounds, built into it.
constexpr std::array<std::pair<std::string_view, const char*>, 6> kProgramSounds = {{
    {"MB_ICONINFORMATION", "qrc:/sounds/information.wav"},
    {"MB_ICONEXCLAMATION", "qrc:/sounds/exclamation.wav"},
    {"MB_ICONQUESTION", "qrc:/sounds/question.wav"},
    {"MB_ICONERROR", "qrc:/sounds/error.wav"},
    {"BEEP", "qrc:/sounds/beep.wav"},
    {"0", "qrc:/sounds/beep.wav"},
}};
constexpr std::string_view kSpeakerBeep = "65535";

}  // namespace

IconSoundSource SoundForName(std::string_view name, const QString& programFolder) {
  if (name.empty()) return {};
  std::string upper(name);
  // Only this upper-case copy is compared, so "beep" and "Beep" both match BEEP, while a file name
  // below keeps its own case.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  if (upper == kSpeakerBeep) return {IconSound::SpeakerBeep, {}};
  for (const auto& [soundName, resource] : kProgramSounds)
    if (upper == soundName) return {IconSound::Sound, QUrl(resource)};
  QString file = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).replace('\\', '/');
  // After backslashes become slashes, a name with no slash is a file in the program folder:
  // "ding.wav" becomes programFolder + "/ding.wav", while "snd\ding.wav" stays the relative path
  // "snd/ding.wav".
  if (!file.contains('/')) file = programFolder + '/' + file;
  return {IconSound::Sound, QUrl::fromLocalFile(file)};
}

QSoundEffect* PlayIconSound(std::string_view name) {
  const IconSoundSource sound = SoundForName(name, QCoreApplication::applicationDirPath());
  if (sound.kind == IconSound::SpeakerBeep) QApplication::beep();
  if (sound.kind != IconSound::Sound) return nullptr;
  // One effect per sound, kept loaded: the next box of the same kind plays at once.
  static std::map<QUrl, QPointer<QSoundEffect>> effects;
  // The QPointer turns null if the effect is deleted, so a new one is made for that source on the
  // next call.
  QPointer<QSoundEffect>& effect = effects[sound.source];
  if (!effect) {
    effect = new QSoundEffect(qApp);
    effect->setSource(sound.source);
  }
  effect->play();
  return effect;
}

}  // namespace wendrel::app
