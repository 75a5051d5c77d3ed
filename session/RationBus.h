#pragma once
// The system service's interface on the D-Bus system bus, as its clients and
// the service itself name it. Version 1: a later, incompatible interface gets
// a new name beside this one.
//
// Methods (the caller's user is the one the bus reports for its connection;
// no argument ever names the caller):
//   Attach() -> (s text, b show_window, b continue_session, s tooltip)
//       the caller's connection hears its own user's StatusChanged,
//       LogOffRequested and RationingStopped from now on; returns the status.
//   GetStatus() -> (s text, b show_window, b continue_session, s tooltip)
//   Login(s password) -> (b accepted)
//       the login of the desktop program: accepted, administration of the
//       caller's own record is open on this connection, and the user's
//       minutes stop, until EndAdministration or the connection closes.
//   Unlock(s password) -> (b accepted)
//       the administrators' tool: accepted, every record may be administered
//       on this connection until it closes. Minutes go on.
//   EndAdministration(b stop_rationing) -> (s text, b show_window,
//       b continue_session, s tooltip)
//       closes what Login opened; stop_rationing: the user is not rationed
//       again until all their sessions have ended ("Shutdown Quotamin").
//   GetSettings(s user) -> (s user, i allowed, i remaining, i enabled,
//       i logoff_on_expiry)                ("" is the caller's own record)
//   SetSettings(s user, i allowed, i remaining, b enabled, b logoff_on_expiry)
//   ListUsers() -> a(siiiib) (user, allowed, remaining, enabled,
//       logoff_on_expiry, in_session), every account that is rationed
//   ChangePassword(s old, s new, s repeat)
//   ResetPassword(s new)                       (root only)
// Signals, sent to the attached connections of one user only:
//   StatusChanged(s text, b show_window, b continue_session, s tooltip)
//   LogOffRequested()
//   RationingStopped()

namespace quotamin::rationbus {

inline constexpr const char* kServiceName = "org.quotamin.Ration1";
inline constexpr const char* kObjectPath = "/org/quotamin/Ration1";
inline constexpr const char* kInterface = "org.quotamin.Ration1";

// Errors a program can tell apart; the message is a sentence to show as it is.
inline constexpr const char* kErrorAccessDenied = "org.quotamin.Ration1.Error.AccessDenied";
// Too many wrong passwords from this user lately: the message says how many
// seconds to wait ("... try again in N seconds"); the try was not checked.
inline constexpr const char* kErrorTryLater = "org.quotamin.Ration1.Error.TryLater";
// A value out of its range; the message is the administration dialog's text.
inline constexpr const char* kErrorInvalidValue = "org.quotamin.Ration1.Error.InvalidValue";
inline constexpr const char* kErrorNoSuchUser = "org.quotamin.Ration1.Error.NoSuchUser";
// Root and system accounts are never rationed.
inline constexpr const char* kErrorNotRationed = "org.quotamin.Ration1.Error.NotRationed";
// A file could not be written or read; the message is the file's error text.
inline constexpr const char* kErrorSaveFailed = "org.quotamin.Ration1.Error.SaveFailed";
inline constexpr const char* kErrorReadFailed = "org.quotamin.Ration1.Error.ReadFailed";
inline constexpr const char* kErrorOldPasswordWrong =
    "org.quotamin.Ration1.Error.OldPasswordWrong";
inline constexpr const char* kErrorPasswordMismatch =
    "org.quotamin.Ration1.Error.PasswordMismatch";
inline constexpr const char* kErrorPasswordBlank = "org.quotamin.Ration1.Error.PasswordBlank";
// More clients of one user than the service keeps.
inline constexpr const char* kErrorLimitReached = "org.quotamin.Ration1.Error.LimitReached";

}  // namespace quotamin::rationbus
