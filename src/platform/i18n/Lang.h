#pragma once
// Translation dispatcher: three languages, 1 Portuguese, 2 Spanish, 3 English. Translated forms
// own a siLang that registers texts per language; switching the dispatcher's active language
// switches every live translated form.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

namespace platform {

class LangDispatcher : public QObject {
    Q_OBJECT
public:
    static LangDispatcher& instance();
    static QStringList Languages() {
        return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
    }
    int ActiveLanguage() const { return active_; }
    // Out-of-range values select Portuguese.
    void setActiveLanguage(int language);

signals:
    void languageChanged(int language);

private:
    LangDispatcher() = default;
    int active_ = 1;
};

// Texts of one form in the three languages. Portuguese is the design text.
class siLang : public QObject {
    Q_OBJECT
public:
    explicit siLang(QObject* owner);
    // texts: Portuguese, Spanish, English; a missing or empty entry falls back to Portuguese.
    void add(QObject* target, const char* property, const QStringList& texts);
    void add(std::function<void(int language)> apply);
    int ActiveLanguage() const { return active_; }
    void apply(int language);
    static QString pick(const QStringList& texts, int language);

private:
    struct Entry {
        QPointer<QObject> target;
        QByteArray property;
        QStringList texts;
        std::function<void(int)> fn;
    };
    std::vector<Entry> entries_;
    int active_ = 1;
};

}  // namespace platform
