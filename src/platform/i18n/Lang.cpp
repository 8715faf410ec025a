#include "platform/i18n/Lang.h"

#include "platform/app/Application.h"

namespace platform {

LangDispatcher& LangDispatcher::instance() {
    static LangDispatcher* d = new LangDispatcher();
    return *d;
}

void LangDispatcher::setActiveLanguage(int language) {
    if (language < 1 || language > 3) language = 1;
    active_ = language;
    emit languageChanged(language);
}

siLang::siLang(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("siLang"));
    active_ = LangDispatcher::instance().ActiveLanguage();
    platform::connect(&LangDispatcher::instance(), &LangDispatcher::languageChanged, this,
                      [this](int l) { apply(l); });
}

QString siLang::pick(const QStringList& texts, int language) {
    QString t = texts.value(language - 1);
    return t.isEmpty() ? texts.value(0) : t;
}

void siLang::add(QObject* target, const char* property, const QStringList& texts) {
    entries_.push_back({target, property, texts, {}});
    if (active_ != 1 && target) target->setProperty(property, pick(texts, active_));
}

void siLang::add(std::function<void(int)> fn) {
    entries_.push_back({nullptr, {}, {}, std::move(fn)});
    if (active_ != 1) entries_.back().fn(active_);
}

void siLang::apply(int language) {
    active_ = language;
    for (auto& e : entries_) {
        if (e.fn) e.fn(language);
        else if (e.target) e.target->setProperty(e.property.constData(), pick(e.texts, language));
    }
}

}  // namespace platform
