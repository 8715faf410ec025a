/*
 * Two separate sources of text sit behind one shared object: sections parsed from an ini file,
 * looked up by text(), and a Qt translator that setQtLanguage() installs into the application.
 * Loading a file does not turn the lookup on, so text() gives the built-in text until
 * setActive(true), and also while the index names no loaded section. reset() clears both sources.
 */
#include "platform/i18n/Localizer.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QTranslator>

namespace platform {

Localizer& Localizer::instance() {
    static Localizer l;
    return l;
}

void Localizer::reset() {
    langs_.clear();
    index_ = 0;
    active_ = false;
    removeQtCatalogue();
}

QString Localizer::qtLocaleOf(int language) {
    switch (language) {
        case 2: return QStringLiteral("es");
        case 3: return QStringLiteral("en");
        default: return QStringLiteral("pt_BR");  // the plants' Portuguese
    }
}

QString Localizer::qtCatalogueFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

void Localizer::removeQtCatalogue() {
    // The translator leaves the application before it is destroyed. Clearing the locale afterwards
    // makes the next setQtLanguage() load again.
    if (qt_ && QCoreApplication::instance()) QCoreApplication::removeTranslator(qt_.get());
    qt_.reset();
    qtLocale_.clear();
}

bool Localizer::setQtLanguage(int language) {
    const QString locale = qtLocaleOf(language);
    // Languages 1 and 7 both map to pt_BR, so going from one to the other stops here without a
    // reload or a language change event.
    if (qtLocale_ == locale) return true;
    removeQtCatalogue();  // removing one also sends the language change
    if (!QCoreApplication::instance()) return false;
    // Qt's own texts are English: its English catalogue holds none
    if (locale == QLatin1String("en")) {
        // Recorded although qt_ stays null, so asking for English again returns at the first
        // check.
        qtLocale_ = locale;
        return true;
    }
    auto t = std::make_unique<QTranslator>();
    // A failure here or at the install leaves qtLocale_ empty, so a later call with the same
    // language tries again.
    if (!t->load(QStringLiteral("qtbase_") + locale, qtCatalogueFolder())) return false;
    // installing sends every widget a language change: standard buttons take the new texts
    if (!QCoreApplication::installTranslator(t.get())) return false;
    qt_ = std::move(t);
    qtLocale_ = locale;
    return true;
}

bool Localizer::LoadFromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray raw = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(raw);
    if (utf8.hasError()) text = QString::fromLatin1(raw);  // files saved in the Windows code page
    // Cleared after the read, so a file that cannot be opened keeps the former sections.
    langs_.clear();
    Lang* cur = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            QString name = line.mid(1, line.size() - 2).trimmed();
            if (name.compare(QLatin1String("Languages"), Qt::CaseInsensitive) == 0) {
                cur = nullptr;
                continue;
            }
            langs_.push_back({name, {}});
            // push_back() may move the sections, so the pointer is taken again after each one.
            cur = &langs_.back();
            continue;
        }
        int eq = line.indexOf(QLatin1Char('='));
        // Skips lines before the first section, lines under [Languages], and lines with no '=' or
        // no key.
        if (!cur || eq <= 0) continue;
        QString value = line.mid(eq + 1);
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        cur->texts[line.left(eq).trimmed()] = value;
    }
    return true;
}

QStringList Localizer::languages() const {
    QStringList r;
    for (auto& l : langs_) r << l.name;
    return r;
}

QString Localizer::text(const QString& id, const QString& builtIn) const {
    if (!active_ || index_ < 0 || index_ >= int(langs_.size())) return builtIn;
    auto& t = langs_[index_].texts;
    auto it = t.find(id);
    return it == t.end() || it->second.isEmpty() ? builtIn : it->second;
}

}  // namespace platform
