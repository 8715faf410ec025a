#pragma once
// Windows-style INI file access by section and key, as the workstation files (PORT.INI,
// PORTIMPRESSORA.INI) need it: names compared without regard to letter case, values trimmed,
// and a write changes only its own key's line, so whatever else the file holds (other sections,
// a first line that is not INI at all) stays byte for byte. The file is read and written on
// each call; there is no cache.
#include <QString>

namespace platform::files {

class TIniFile {
public:
    explicit TIniFile(const QString& path) : path_(path) {}
    QString FileName() const { return path_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Raises Exception when the file cannot be written.
    void WriteString(const QString& section, const QString& key, const QString& value) const;

private:
    QString path_;
};

}  // namespace platform::files
