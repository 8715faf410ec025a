#pragma once
// Localizer of our grid and editor texts (menus, filter box, dialogs). Loads the grid kit's
// localisation file ("traducaodevexpress.ini"): one [section] per language (a "[Languages]"
// index section is skipped), KEY=text lines. Inactive or unknown keys give the built-in text.
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace platform {

class Localizer {
public:
    static Localizer& instance();
    bool LoadFromFile(const QString& path);  // false when the file cannot be read
    QStringList languages() const;           // section names in file order
    void setLanguageIndex(int index) { index_ = index; }
    int LanguageIndex() const { return index_; }
    void setActive(bool on) { active_ = on; }
    bool Active() const { return active_; }
    QString text(const QString& id, const QString& builtIn) const;
    void reset();  // inactive, nothing loaded

private:
    struct Lang {
        QString name;
        std::map<QString, QString> texts;
    };
    std::vector<Lang> langs_;
    int index_ = 0;
    bool active_ = false;
};

}  // namespace platform
