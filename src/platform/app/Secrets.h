#pragma once
// Values that must never appear in a text shown, copied or logged (passwords). Whoever reads a
// secret from the settings registers it; texts leaving the program pass through scrub().
#include <QString>

namespace platform::secrets {

void add(const QString& value);
void clear();
QString scrub(const QString& text);  // every registered value replaced by "********"

}  // namespace platform::secrets
