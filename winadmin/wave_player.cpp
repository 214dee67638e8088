/*
 * Turns the component's stored settings into a single PlaySoundA call, with the source kind
 * choosing both the flag and what is passed as the sound.
 */
#include "winadmin/wave_player.h"

#include "platform/winapi/sound.h"

namespace winadmin {
namespace {

winapi::DWORD sourceFlag(TWhereWave where) {
  switch (where) {
    case TWhereWave::wwInResource: return winapi::SND_RESOURCE;
    case TWhereWave::wwInRAM: return winapi::SND_MEMORY;
    default: return winapi::SND_FILENAME;
  }
}

}  // namespace

const vcl::TClassInfo& TPlayerWave::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TPlayerWave>("TPlayerWave", &vcl::TComponent::StaticClass())
          .Property("WaveName", &TPlayerWave::WaveName, &TPlayerWave::SetWaveName)
          .Property("WhereWave", &TPlayerWave::WhereWave, &TPlayerWave::SetWhereWave)
          .Property("Loop", &TPlayerWave::Loop, &TPlayerWave::SetLoop)
          .Property("Async", &TPlayerWave::Async, &TPlayerWave::SetAsync)
          .Build();
  return info;
}

bool TPlayerWave::Play() {
  winapi::DWORD flags = sourceFlag(fWhereWave);
  if (fLoop) flags |= winapi::SND_LOOP;
  if (fAsync) flags |= winapi::SND_ASYNC;
  const char* sound = fWhereWave == TWhereWave::wwInRAM ? static_cast<const char*>(fWavePointer)
                                                        : fWaveName.c_str();
  // Catches wwInRAM with no pointer set; c_str never gives null, so an unset name still reaches
  // PlaySoundA.
  if (!sound) return false;
  return winapi::PlaySoundA(sound, nullptr, flags) != winapi::FALSE;
}

bool TPlayerWave::Stop() {
  // A null sound makes PlaySoundA stop the current one instead of starting another, so neither the
  // name nor the pointer is needed here.
  return winapi::PlaySoundA(nullptr, nullptr, sourceFlag(fWhereWave)) != winapi::FALSE;
}

}  // namespace winadmin
