#pragma once
// Localizer of our grid and editor texts (menus, filter box, dialogs). Loads the grid kit's
// localisation file ("traducaodevexpress.ini"): one [section] per language (a "[Languages]"
// index section is skipped), KEY=text lines. Inactive or unknown keys give the built-in text.
// Qt's own texts (the standard buttons of message boxes, the editors' context menus, calendars)
// come from Qt's translation catalogues in the screen's language.
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class QTranslator;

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
    void reset();  // inactive, nothing loaded, Qt's catalogue removed

    // Installs Qt's catalogue of the language (1 Portuguese, 2 Spanish, 3 English; others:
    // Portuguese) into the application, replacing the one installed before. False when there is
    // no application or the catalogue cannot be read: Qt's built-in English texts stay.
    bool setQtLanguage(int language);
    QString qtLocale() const { return qtLocale_; }  // locale of the installed catalogue, or empty
    static QString qtLocaleOf(int language);        // "pt_BR", "es", "en"
    static QString qtCatalogueFolder();

private:
    struct Lang {
        QString name;
        std::map<QString, QString> texts;
    };
    std::vector<Lang> langs_;
    int index_ = 0;
    bool active_ = false;
    std::unique_ptr<QTranslator> qt_;
    QString qtLocale_;
    void removeQtCatalogue();
};

}  // namespace platform
