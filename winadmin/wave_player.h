#pragma once
// TPlayerWave: plays a wave sound from a file, a resource or memory through
// PlaySoundA (sound.h); the "WAV" action plays the chosen file with it.

#include <string>

#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/component.h"

namespace winadmin {

enum class TWhereWave { wwInFile, wwInResource, wwInRAM };
VCL_ENUM(TWhereWave, "wwInFile", "wwInResource", "wwInRAM")

class TPlayerWave : public vcl::TComponent {
  VCL_CLASS(TPlayerWave)
 public:
  explicit TPlayerWave(vcl::TComponent* owner) : vcl::TComponent(owner) {}

  const std::string& WaveName() const { return fWaveName; }
  void SetWaveName(const std::string& v) { fWaveName = v; }
  const void* WavePointer() const { return fWavePointer; }
  void SetWavePointer(const void* v) { fWavePointer = v; }
  TWhereWave WhereWave() const { return fWhereWave; }
  void SetWhereWave(TWhereWave v) { fWhereWave = v; }
  bool Loop() const { return fLoop; }
  void SetLoop(bool v) { fLoop = v; }
  bool Async() const { return fAsync; }
  void SetAsync(bool v) { fAsync = v; }

  // True when the platform took the sound; with Async false, after it ended.
  bool Play();
  bool Stop();

 private:
  std::string fWaveName;
  const void* fWavePointer = nullptr;
  TWhereWave fWhereWave = TWhereWave::wwInFile;
  bool fLoop = false;
  bool fAsync = false;
};

}  // namespace winadmin
