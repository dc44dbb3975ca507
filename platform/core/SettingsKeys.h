#pragma once

// The keys of the app's settings (UserDefaults): every key the app reads or writes is named
// here once. The spellings are what the settings file holds; changing one loses users' settings.
namespace SettingsKeys {
// The recording format's shown name ("MP3", "AAC", ...).
inline constexpr const char *RecordingFormat = "RecordingFormat";
// The pad's page layout: "Portrait" or "Landscape"; absent means landscape on the pad.
inline constexpr const char *SupportOrientation = "SupportOrientation";
// The passcode lock's stored passcode; absent or empty means no lock.
inline constexpr const char *SavedPassword = "SavedPassword";
// The skip step of the players, in seconds.
inline constexpr const char *StepSeconds = "StepSeconds";
// The rate-and-review prompt's state: absent, "Waiting" or the answered app version.
inline constexpr const char *IsReviewed = "IsReviewed";
// The device profile the window takes when no command-line option chooses one.
inline constexpr const char *DeviceProfile = "DeviceProfile";
// The sound server's source to record from, when the user chose one.
inline constexpr const char *AudioInput = "AudioInput";
// The folder that stands in for the cloud container, when configured.
inline constexpr const char *CloudContainerFolder = "CloudContainerFolder";
} // namespace SettingsKeys
