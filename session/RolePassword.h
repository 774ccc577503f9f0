#pragma once

#include <QString>

#include <stdexcept>

namespace korbe::session {

// A set-up problem found on this side of the connection (a missing or unsafe setting); what()
// holds the Portuguese text in UTF-8, as errorText() shows it.
class SessionError : public std::runtime_error {
public:
    explicit SessionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The password of the application's database role, a deployment setting read at connect time:
// the first line of the file named by KORBE_ROLE_PASSWORD_FILE (which only its owner may read),
// or else the value of KORBE_ROLE_PASSWORD. Throws SessionError when neither gives a password,
// or when the file cannot be read or can be read by its group or by others. The password itself
// is never part of a message.
QString rolePassword();

} // namespace korbe::session
