// The sound-library operations. No run-time sound library exists on this
// platform (the game plays all audio through its own audio subsystem), so every
// operation gives its "no sound" result.
#include "platform/core/LUX_Impl.h"

// Each load here returns the handle 0 without reading the file. The play calls likewise return
// channel 0, so every later call in this file receives 0.
HEFFECT LUX_Impl::LoadSoundEffect(const char*, uint32_t) { return 0; }
void LUX_Impl::FreeSoundEffect(HEFFECT) {}
HCHANNEL LUX_Impl::PlaySoundEffect(HEFFECT) { return 0; }
HCHANNEL LUX_Impl::PlaySoundEffectEx(HEFFECT, int, int, float, bool) { return 0; }
HMUSIC LUX_Impl::LoadMusicModule(const char*, uint32_t) { return 0; }
void LUX_Impl::FreeMusicModule(HMUSIC) {}
HCHANNEL LUX_Impl::PlayMusicModule(HMUSIC, bool, int, int, int) { return 0; }
void LUX_Impl::SetMusicAmplify(HMUSIC, int) {}
// The amplify, length and volume getters answer -1, and the channel length and position getters
// answer -1.0f, instead of a level or a time.
int LUX_Impl::GetMusicAmplify(HMUSIC) { return -1; }
int LUX_Impl::GetMusicLength(HMUSIC) { return -1; }
void LUX_Impl::SetMusicPosition(HMUSIC, int, int) {}
// Returns false without writing through either pointer, so the caller's variables keep whatever
// values they held before the call.
bool LUX_Impl::GetMusicPosition(HMUSIC, int*, int*) { return false; }
void LUX_Impl::SetMusicInstrumentVolume(HMUSIC, int, int) {}
int LUX_Impl::GetMusicInstrumentVolume(HMUSIC, int) { return -1; }
void LUX_Impl::SetMusicChannelVolume(HMUSIC, int, int) {}
int LUX_Impl::GetMusicChannelVolume(HMUSIC, int) { return -1; }
HSTREAM LUX_Impl::LoadSoundStream(const char*, uint32_t) { return 0; }
void LUX_Impl::FreeSoundStream(HSTREAM) {}
HCHANNEL LUX_Impl::PlaySoundStream(HSTREAM, int, bool) { return 0; }
void LUX_Impl::SetChannelPan(HCHANNEL, int) {}
void LUX_Impl::SetChannelVolume(HCHANNEL, int) {}
void LUX_Impl::SetChannelPitch(HCHANNEL, float) {}
void LUX_Impl::PauseChannel(HCHANNEL) {}
void LUX_Impl::ResumeChannel(HCHANNEL) {}
void LUX_Impl::StopChannel(HCHANNEL) {}
// The calls that act on all sound do nothing. Pausing keeps no state, so resuming has nothing to
// restore.
void LUX_Impl::PauseAllSound() {}
void LUX_Impl::ResumeAllSound() {}
void LUX_Impl::StopAllSound() {}
// No channel ever counts as playing or sliding, whatever handle is passed in.
bool LUX_Impl::IsChannelPlaying(HCHANNEL) { return false; }
float LUX_Impl::GetChannelLength(HCHANNEL) { return -1.0f; }
float LUX_Impl::GetChannelPosition(HCHANNEL) { return -1.0f; }
void LUX_Impl::SetChannelPosition(HCHANNEL, float) {}
void LUX_Impl::SlideChannel(HCHANNEL, float, int, int, float) {}
bool LUX_Impl::IsChannelSliding(HCHANNEL) { return false; }
