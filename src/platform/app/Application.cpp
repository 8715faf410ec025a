#include "platform/app/Application.h"

#include "oradb/error.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace platform {

Application& Application::instance() {
    static Application* app = new Application();  // lives as long as the process
    app->attachToCore();
    return *app;
}

Application::Application() = default;

// The hooks need the host's QCoreApplication; the object may be created before it exists.
void Application::attachToCore() {
    if (attached_ || !QCoreApplication::instance()) return;
    attached_ = true;
    QCoreApplication::instance()->installEventFilter(this);
    if (auto* d = QAbstractEventDispatcher::instance(QThread::currentThread()))
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { onAboutToBlock(); });
}

void Application::adopt(QWidget* w) {
    std::erase_if(forms_, [](const QPointer<QWidget>& p) { return p.isNull(); });
    forms_.emplace_back(w);
}

void Application::releaseForms() {
    auto forms = std::move(forms_);
    forms_.clear();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if (*it) delete it->data();
}

std::vector<QWidget*> Application::forms() const {
    std::vector<QWidget*> r;
    for (auto& p : forms_)
        if (p) r.push_back(p.data());
    return r;
}

void Application::handleCurrentException(QObject* sender) noexcept {
    handleException(sender, std::current_exception());
}

void Application::handleException(QObject* sender, std::exception_ptr p) noexcept {
    if (!p) return;
    try {
        try {
            std::rethrow_exception(p);
        } catch (const Abort&) {
            return;  // silent by definition
        } catch (const std::exception& e) {
            if (exceptionObserver) exceptionObserver(exceptionMessage(e));
            if (onException_) {
                onException_(sender, e);
            } else {
                QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro"), exceptionMessage(e));
                box.exec();
            }
        } catch (...) {
            Exception e(QStringLiteral("Erro desconhecido"));
            if (exceptionObserver) exceptionObserver(e.message());
            if (onException_) onException_(sender, e);
        }
    } catch (...) {
        // The handler itself failed: nothing more can be shown.
        qWarning("desossa: exception handler failed");
    }
}

int Application::addIdleHandler(std::function<void()> fn) {
    hooks_.push_back({nextHook_, std::move(fn), {}});
    return nextHook_++;
}

int Application::addMessageHook(std::function<void(QObject*, QEvent*)> fn) {
    hooks_.push_back({nextHook_, {}, std::move(fn)});
    return nextHook_++;
}

void Application::removeHook(int id) {
    std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void Application::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::ReportActivity(QObject* from) {
    if (!from || !QCoreApplication::instance()) return;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(from, &e);
}

void Application::Terminate() {
    if (onTerminate) {
        onTerminate();
        return;
    }
    QCoreApplication::exit(0);
}

void Application::onAboutToBlock() {
    if (inIdle_) return;
    inIdle_ = true;
    auto hooks = hooks_;
    for (auto& h : hooks)
        if (h.idle) guard(this, h.idle);
    inIdle_ = false;
}

bool Application::eventFilter(QObject* o, QEvent* e) {
    if (!hooks_.empty()) {
        auto hooks = hooks_;
        for (auto& h : hooks)
            if (h.msg) guard(o, [&] { h.msg(o, e); });
    }
    return false;
}

}  // namespace platform
