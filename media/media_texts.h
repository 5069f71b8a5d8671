#pragma once
// The fixed texts and values that the media layer chooses for itself, kept together.
#include <cstdint>

namespace zt::mediaTexts {

// Library file names: base name, separator and major version ("libavutil.so.57"), the form in
// which the system keeps one major version of a library beside another.
inline constexpr const char16_t* libraryVersionSeparator = u".so.";
inline constexpr const char16_t* libraryFileSuffix = u"";
inline constexpr const char16_t* avutilBaseName = u"libavutil";
inline constexpr const char16_t* swscaleBaseName = u"libswscale";
inline constexpr const char16_t* swresampleBaseName = u"libswresample";
inline constexpr const char16_t* avcodecBaseName = u"libavcodec";
inline constexpr const char16_t* avformatBaseName = u"libavformat";
inline constexpr const char16_t* avfilterBaseName = u"libavfilter";
inline constexpr const char16_t* postprocBaseName = u"libpostproc";
inline constexpr const char16_t* avdeviceBaseName = u"libavdevice";
// The major versions the slots load: FFmpeg 5.1's. The five libraries the layer calls are
// checked against the headers it is built with.
inline constexpr int32_t avutilMajor = 57;
inline constexpr int32_t swscaleMajor = 6;
inline constexpr int32_t swresampleMajor = 4;
inline constexpr int32_t avcodecMajor = 59;
inline constexpr int32_t avformatMajor = 59;
inline constexpr int32_t avfilterMajor = 8;
inline constexpr int32_t postprocMajor = 56;
inline constexpr int32_t avdeviceMajor = 59;

// The libraries the availability check loads: avutil, swscale, swresample, avcodec and
// avformat, the five the layer calls.
inline constexpr uint16_t ffmpegLoadMask = 0x001F;

inline constexpr const char16_t* logEntryMissing = u"FFmpeg: entry point ";
inline constexpr const char16_t* logEntryMissingIn = u" missing in ";
inline constexpr const char16_t* logWrongMajor = u"FFmpeg: wrong major version of ";
inline constexpr const char16_t* logWrongMajorFound = u": found ";
inline constexpr const char16_t* logWrongMajorWanted = u", built for ";

// Hardware decoding: the device type asked of FFmpeg, and whether the availability check sets
// it up (off: frames are decoded in software).
inline constexpr const char* hardwareDeviceName = "vaapi";
inline constexpr bool hardwareDecodingWanted = false;
inline constexpr const char16_t* logDeviceFailed = u"FFmpeg: hardware device not created: ";
inline constexpr const char16_t* logNoDeviceFormat = u"FFmpeg: no frame format known for hardware device ";
inline constexpr const char16_t* logNoDeviceFormatEnd = u"; decoding in software";
inline constexpr const char16_t* logFormatNotOffered =
    u"FFmpeg: the decoder offers no frame format of the hardware device";

// Error texts: the name and the message between them; a code FFmpeg has no text for.
inline constexpr const char16_t* errorNameSeparator = u": ";
inline constexpr const char16_t* unknownErrorStart = u"Unknown FFmpeg error (";
inline constexpr const char16_t* unknownErrorEnd = u")";
// Decoder names shown differently from FFmpeg's short names (the result is upper-cased): MP3's
// first decoder is named after its sample format.
inline constexpr const char* codecNameH264 = "h264";
inline constexpr const char16_t* codecDisplayH264 = u"H.264";
inline constexpr const char* codecNameMp3 = "mp3float";
inline constexpr const char16_t* codecDisplayMp3 = u"MP3";

// The demuxer: FFmpeg's I/O buffer (32 KiB and FFmpeg's 64 bytes of padding), the container
// tags it reports, and its texts.
inline constexpr int32_t ioBufferSize = 32 * 1024 + 64;
inline constexpr const char16_t* trackKey = u"track";
inline constexpr const char16_t* discKey = u"disc";
inline constexpr const char16_t* titleKey = u"title";
inline constexpr const char16_t* artistKey = u"artist";
inline constexpr const char16_t* albumKey = u"album";
inline constexpr const char16_t* dateKey = u"date";
inline constexpr const char16_t* commentKey = u"comment";
inline constexpr const char16_t* genreKey = u"genre";
// "3/12": track 3 of 12; the number in front is the one reported.
inline constexpr char16_t numberOfTotalSeparator = u'/';
inline constexpr const char16_t* mediaUnavailable = u"FFmpeg is not available: ";
inline constexpr const char16_t* streamInfoFailed = u"Could not read the stream information of ";
inline constexpr const char16_t* logSeekFailed = u"FFmpeg: seek failed: ";
inline constexpr const char16_t* logNestedOpenRefused = u"FFmpeg: refused to open a file named inside a media file: ";

// Audio sources: the extensions whose sources are read as MP3 frames (compared ignoring case),
// and the milliseconds per frame assumed when a file gives nothing to measure them by (one
// MPEG-1 Layer III frame at 44.1 kHz).
inline constexpr const char16_t* mp3Extensions[] = {u".mp3", u".mp2", u".mpga"};
inline constexpr double fallbackMsPerFrame = 26.12;
// The 16-bit value a float sample of 1.0 becomes.
inline constexpr double floatSampleScale = 32767.0;
// A message handler of a message queue raised; the message's dispatch goes on.
inline constexpr const char16_t* logMessageHandlerFailed = u"Message handler failed: ";

// The media registry: the key is the medium's name, this separator and its modification time
// in this form (a missing file gives the zero time); 16 slots at first, then twice as many.
inline constexpr const char16_t* registryKeySeparator = u" | ";
inline constexpr const char16_t* registryDatePattern = u"yyyy-MM-dd";
inline constexpr int32_t registryFirstCapacity = 16;
// What a media object answers for its pixel format when its class has nothing better.
inline constexpr const char16_t* basePixelFormatName = u"unknown";

// Video decoding: the stream tag shown as the stream's label, the aspect ratios told apart
// (4:3 and 16:9, within the tolerance), the field rate above which an interlaced stream's rate
// is halved into a frame rate, the thread limit, and the pixel rate from which H.264, VP9 and
// HEVC are worth decoding in hardware (a stream of unknown rate counts at the default rate).
inline constexpr const char16_t* streamLabelKey = u"title";
inline constexpr float aspectUnset = -1.0f;
inline constexpr float aspectFirstRatio = 4.0f / 3.0f;
inline constexpr float aspectSecondRatio = 16.0f / 9.0f;
inline constexpr float aspectTolerance = 0.01f;
inline constexpr int32_t displayAspectLimit = 1048576;
inline constexpr double interlacedRateThreshold = 30.0;
inline constexpr int32_t maxDecodingThreads = 8;
inline constexpr int64_t hardwarePixelRate = 30000000;
inline constexpr int32_t hardwareDefaultRate = 30;
inline constexpr const char16_t* logNoVideoStream = u"Video: the input has no video stream";
inline constexpr const char16_t* logNotVideoStream = u"Video: no video stream at index ";
inline constexpr const char16_t* logNoPictureSize = u"Video: the stream gives no picture size";
inline constexpr const char16_t* logNoDecoder = u"Video: FFmpeg has no decoder for the stream";
inline constexpr const char16_t* logDecoderName = u"Video: decoder ";
inline constexpr const char16_t* logCodecNotOpened = u"Video: the decoder did not open: ";

// Frame conversion: swscale's bicubic filter; the grey picture of a device that can show
// neither planes nor colour is the luma as it is (grey = luma x 1 + 0).
inline constexpr int32_t scaleFlags = 4;
inline constexpr double greyScale = 1.0;
inline constexpr double greyOffset = 0.0;
// swscale's vector code writes whole blocks of pixels, past the end of a row (up to 19 pixels
// measured with FFmpeg 5.1): it writes only into rows with this many pixels to spare.
inline constexpr int32_t scalerRowSlack = 64;
inline constexpr int32_t scalerBufferAlignment = 64;

// MP3 sources through libmpg123: the log lines, each failure followed by libmpg123's code and
// its text. The opening line names the calling thread.
inline constexpr const char16_t* logMp3Opening = u"MP3: opening ";
inline constexpr const char16_t* logMp3OnThread = u" on thread ";
inline constexpr const char16_t* logMp3LibraryFailed = u"MP3: libmpg123 did not start: ";
inline constexpr const char16_t* logMp3NoHandle = u"MP3: no decoder: ";
inline constexpr const char16_t* logMp3ReaderRefused = u"MP3: the stream reader was refused: ";
inline constexpr const char16_t* logMp3OpenFailed = u"MP3: the stream did not open: ";
inline constexpr const char16_t* logMp3ScanTook = u"MP3: length scan took ";
inline constexpr const char16_t* logMp3ScanFailed = u"MP3: the length scan failed: ";
inline constexpr const char16_t* logMp3NoFormat = u"MP3: no output format: ";
inline constexpr const char16_t* logMp3FormatRefused = u"MP3: the output format was refused: ";
inline constexpr const char16_t* logMp3NoFrameInfo = u"MP3: no frame information: ";
inline constexpr const char16_t* logMp3NoLength = u"MP3: the stream has no length";
inline constexpr const char16_t* logMp3NoOutputBlock = u"MP3: no output block size";
inline constexpr const char16_t* logMp3OpenTook = u"MP3: opened in ";
inline constexpr const char16_t* logMp3ReadFailed = u"MP3: decoding failed: ";
inline constexpr const char16_t* logMp3SeekFailed = u"MP3: seek failed: ";
inline constexpr const char16_t* logMp3CloseFailed = u"MP3: close failed: ";
inline constexpr const char16_t* logMilliseconds = u" ms";

// External decoder libraries: the five entries every one exports, and the sixth that only the
// type-5 library's slot looks up (nothing calls it).
inline constexpr const char* decoderProbeEntry = "zt_decoder_probe";
inline constexpr const char* decoderOpenEntry = "zt_decoder_open";
inline constexpr const char* decoderCloseEntry = "zt_decoder_close";
inline constexpr const char* decoderDecodeEntry = "zt_decoder_decode";
inline constexpr const char* decoderSeekEntry = "zt_decoder_seek";
inline constexpr const char* decoderInfoEntry = "zt_decoder_info";
// The libraries the type-5 library needs, loaded from its own folder before it.
inline constexpr const char16_t* decoder5Prerequisites[] = {u"libogg.so.0", u"libopus.so.0"};
// The extensions each library type is asked about (compared ignoring case), in the order the
// fallback probe asks: two for type 7, then one each for types 6, 5 and 8.
inline constexpr const char16_t* decoder7Extensions[] = {u".ogg", u".oga"};
inline constexpr const char16_t* decoder6Extension = u".flac";
inline constexpr const char16_t* decoder5Extension = u".opus";
inline constexpr const char16_t* decoder8Extension = u".wv";
// The format FFmpeg sources are decoded to, and whether MP3 sources go to FFmpeg rather than
// libmpg123.
inline constexpr uint32_t standardOutputRate = 48000;
inline constexpr uint16_t standardOutputChannels = 2;
inline constexpr uint16_t standardOutputBits = 16;
inline constexpr bool mp3ThroughFFmpegDefault = false;
// The highest input rate that gets a resampler: no recorded audio goes past 768 kHz, and the
// resampler's filter grows with the rate ratio (one near 700 MHz takes seconds to build).
inline constexpr int32_t largestResampledRate = 768000;

// Sound through FFmpeg: the codec (by its display name) whose seek before anything was decoded
// decodes a packet first, the decodes in a row that fail or leave the chunk's time where it was
// after which a seek stops decoding forward, the name the fallback probe gives FFmpeg (the
// source's extension follows it), and the log lines.
inline constexpr const char16_t* seekDecodeFirstCodec = u"-";
inline constexpr int32_t seekStallLimit = 8;
inline constexpr const char16_t* ffmpegProbeName = u"probe";
inline constexpr const char16_t* logNoAudioStream = u"Audio: the input has no audio stream";
inline constexpr const char16_t* logNotAudioStream = u"Audio: no audio stream at index ";
inline constexpr const char16_t* logNoAudioDecoder = u"Audio: FFmpeg has no decoder for codec ";
inline constexpr const char16_t* logOfStream = u" of stream ";
inline constexpr const char16_t* logAudioCodecNotOpened = u"Audio: the decoder did not open for stream ";
inline constexpr const char16_t* logResamplerNotStarted = u"Audio: the resampler did not start: ";
inline constexpr const char16_t* logNoResampler = u"Audio: no resampler for the frame's format";
inline constexpr const char16_t* logNoConversionMemory = u"Audio: no memory for the converted samples";
inline constexpr const char16_t* logResamplingFailed = u"Audio: resampling failed: ";

// Sound output. The system library and entry point that give the run-time create function; the
// volume given to a new stream, the volume at or below which a stream is silent, and the
// conversion of an amplitude v to hundredths of a decibel, volumeScale × log10(v) (20 dB per
// decade), and back, 10^(h / volumeScale).
inline constexpr const char16_t* soundLibraryName = u"dsound";
inline constexpr const char* soundCreateEntryName = "DirectSoundCreate8";
inline constexpr float defaultSoundVolume = 1.0f;
inline constexpr float silentSoundVolume = 0.0001f;
inline constexpr double volumeScale = 2000.0;
inline constexpr double volumeBase = 10.0;
// The clock's silent buffer: 48 kHz stereo 16-bit, 192 000 bytes per second, a multiple of 100
// so that cursor bytes convert to whole milliseconds exactly.
inline constexpr uint32_t clockRate = 48000;
inline constexpr uint16_t clockChannels = 2;
inline constexpr uint16_t clockBits = 16;
inline constexpr const char* notASoundDevice = "The sound output needs a DirectSound device";
inline constexpr const char* noClockBuffer = "The sound clock could not make its buffer";
inline constexpr const char16_t* logTimerThreadStuck =
    u"Sound: the timer thread did not end within 1000 ms; waiting for it";
inline constexpr const char16_t* logClockThreadStuck =
    u"Sound: the clock thread did not end within 1000 ms; waiting for it";
// The sound log: the call before it is made, and its result after it.
inline constexpr const char16_t* logSoundCall = u"DirectSound: ";
inline constexpr const char16_t* logSoundResult = u"DirectSound: done ";
inline constexpr const char16_t* logSoundResultCode = u", result ";
inline constexpr const char16_t* soundCallCreate = u"DirectSoundCreate8";
inline constexpr const char16_t* soundCallCreateImported = u"DirectSoundCreate8 (imported)";
inline constexpr const char16_t* soundCallCooperativeLevel = u"SetCooperativeLevel";
inline constexpr const char16_t* soundCallReleaseDevice = u"Release of the sound object";
inline constexpr const char16_t* soundCallCreateBuffer = u"CreateSoundBuffer";
inline constexpr const char16_t* soundCallLock = u"Lock";
inline constexpr const char16_t* soundCallUnlock = u"Unlock";
inline constexpr const char16_t* soundCallPlay = u"Play";
inline constexpr const char16_t* soundCallRestore = u"Restore";
inline constexpr const char16_t* soundCallStop = u"Stop";
inline constexpr const char16_t* soundCallSetPosition = u"SetCurrentPosition";
inline constexpr const char16_t* soundCallGetPosition = u"GetCurrentPosition";
inline constexpr const char16_t* soundCallGetVolume = u"GetVolume";
inline constexpr const char16_t* soundCallSetVolume = u"SetVolume";
inline constexpr const char16_t* soundCallReleaseBuffer = u"Release of a buffer";

// Voices and their playback instances: the volume a voice, its master factor and the manager's
// master volume start at; what startMasterClock answers without a clock (callers read a negative
// time as "no audio clock"); the voice's creation line (the name follows it). The drain time of an
// ended instance gets a margin, and a time that rounds to nothing counts as unknown and waits
// this much longer. A voice's teardown polls for its draining instances at most this often.
inline constexpr float defaultVoiceVolume = 1.0f;
inline constexpr double masterClockFallbackMs = -1.0;
inline constexpr const char16_t* logVoiceCreated = u"Sound: voice ";
inline constexpr int32_t drainMarginMs = 20;
inline constexpr int32_t unknownDrainMs = 2000;
inline constexpr int32_t crossFadeMs = 10;
inline constexpr uint32_t voiceDrainPollMs = 10;
inline constexpr int32_t voiceDrainPollLimit = 300;

// Video objects: frame indices from decoder times in microseconds (frameScale = this constant /
// frame duration); frames up to this far ahead are reached by decoding forward, farther ones by
// seeking; a seek that finds no frame tries again this much later; a frame's index is its time
// plus this share of a frame, truncated (the nearest index). A stream without a rate counts at
// the default rate. At most this many videos decode in hardware at once; more failed requests in
// a row than the limit make a video go on in software. A decoder that would get 8 threads gets 6.
inline constexpr double videoTimeUnit = 1000000.0;
inline constexpr double frameScaleConstant = 1.0;
inline constexpr double forwardWindowSeconds = 2.0;
inline constexpr double seekRetryOffset = 20000.0;
inline constexpr double frameTimeFactor = 0.5;
inline constexpr double defaultVideoFrameRate = 25.0;
inline constexpr int32_t hardwareDecoderSlots = 10;
inline constexpr int32_t failedDecodeLimit = 5;
inline constexpr int32_t threadsAtEightProcessors = 6;
inline constexpr const char16_t* codecMpeg2 = u"MPEG-2";
inline constexpr const char16_t* codecMpeg4 = u"MPEG-4";
inline constexpr const char16_t* codecH264 = u"H.264";
inline constexpr const char16_t* codecVp9 = u"VP9";
inline constexpr const char16_t* codecHevc = u"HEVC";
inline constexpr const char16_t* codecOtherVideo = u"video";
inline constexpr const char16_t* pixelFormatYuv420p = u"YUV420P";
inline constexpr const char16_t* pixelFormatYuvj420p = u"YUVJ420P";
inline constexpr const char16_t* pixelFormatNv12 = u"NV12";
inline constexpr const char16_t* pixelFormatYuv420p10le = u"YUV420P10LE";
inline constexpr const char16_t* pixelFormatNone = u"none";
// Another format: this text and FFmpeg's number of it.
inline constexpr const char16_t* pixelFormatOther = u"format ";
inline constexpr const char16_t* logFailedDecode = u"Video: frame request failed in hardware, count ";
inline constexpr const char16_t* logSoftwareFallback = u"Video: hardware decoding keeps failing; going on in software";

// Animated pictures: the extension claimed (compared ignoring case), the milliseconds of the
// frame rate and step times, and the codec name.
inline constexpr const char16_t* animatedImageExtension = u".gif";
inline constexpr double animationTimeConstant = 1000.0;
inline constexpr const char16_t* animatedImageCodec = u"GIF";
// The step time of the frame rate starts from this, so that a rate exists for any delays.
inline constexpr int32_t animationLongestStep = 1000;
// The checkpoint spacing and the frame count told for an animation that loops forever.
inline constexpr int32_t animationCheckpointEvery = 10;
inline constexpr int32_t endlessFrameCount = 1000000;

} // namespace zt::mediaTexts
