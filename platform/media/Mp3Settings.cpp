/*
 * Builds a LAME encoder for the app's MP3s from a sample rate and a stream kind: each setting is
 * applied before lame_init_params, and only an encoder it accepts is returned.
 */
#include "platform/media/Mp3Settings.h"

#include <lame/lame.h>

lame_global_struct *Mp3Settings::newEncoder(int sampleRate, Stream stream)
{
    lame_global_flags *lame = lame_init();
    if (!lame)
        return nullptr;
    lame_set_VBR(lame, vbr_default);
    // Only a whole file gets the tag frame, and only appended frames lose the bit reservoir.
    lame_set_bWriteVbrTag(lame, stream == Stream::whole ? 1 : 0);
    lame_set_disable_reservoir(lame, stream == Stream::appended ? 1 : 0);
    lame_set_VBR_q(lame, 4);
    lame_set_VBR_min_bitrate_kbps(lame, 16);
    lame_set_VBR_max_bitrate_kbps(lame, 320);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 16);
    lame_set_lowpasswidth(lame, sampleRate);
    lame_set_highpasswidth(lame, sampleRate);
    lame_set_num_samples(lame, 1);
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    // A refused setup is closed here, so the caller never holds a half-configured encoder.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return nullptr;
    }
    return lame;
}
