#pragma once
// Sounds. PlaySoundA takes a file, a resource (a file of the sound folder:
// local.sound.resources, else share/sounds beside the program) or a wave
// image in memory; the RIFF/WAVE header is checked for every source.
// local.sound.mode chooses what playing means:
// - "player": a player program (local.sound.player, default aplay -q) with
//   the sound's file, in its own process group: waited for by a
//   synchronous play, started again while looping (never sooner than the
//   sound's length after the last start), ended by a stop or the next sound
//   (SIGTERM, then SIGKILL, always reaped);
// - "capture" (the default when the machine has no sound card): each sound
//   is copied into "sounds-played/" beside the model file and "plays" for
//   its length; a looping sound is copied once and plays until stopped.
// Plays, loops and stops are journaled ("sound.play", "sound.loop",
// "sound.stop").

#include "platform/winapi/exports.h"
#include "platform/winapi/types.h"

namespace winapi {

constexpr DWORD SND_SYNC = 0x0;
constexpr DWORD SND_ASYNC = 0x1;
constexpr DWORD SND_NODEFAULT = 0x2;
constexpr DWORD SND_MEMORY = 0x4;
constexpr DWORD SND_LOOP = 0x8;
constexpr DWORD SND_NOSTOP = 0x10;
constexpr DWORD SND_PURGE = 0x40;
constexpr DWORD SND_FILENAME = 0x20000;
constexpr DWORD SND_RESOURCE = 0x40004;

// No sound: stops the one playing. FALSE for a sound that cannot be found or
// is not a wave image.
BOOL PlaySoundA(const char* sound, HMODULE module, DWORD flags);
// The "beep" sound of the sound folder when there is one, asynchronously.
BOOL MessageBeep(unsigned int type);

}  // namespace winapi
