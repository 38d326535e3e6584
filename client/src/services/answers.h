// Reading the login server's answers: the session token of a sign-in and the support contact's
// Telegram id. Each throws on an answer that does not have what the client needs.
#pragma once

#include <QString>

// The string "token" of a JSON object answer.
QString tokenFromLoginAnswer(const QString& body);

// The string "telegram_id" of a JSON object answer; ApiException when the key is missing.
QString telegramIdFromAnswer(const QString& body);
