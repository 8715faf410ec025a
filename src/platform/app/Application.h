#pragma once
// The library's application object: owns the forms created through it, routes every exception
// that escapes an event handler to one installed handler, and offers the idle and message hooks.
//
// Guard: Qt must never see an exception. Every handler of ours runs inside guard(); forms derive
// from platform::Form, whose event() is guarded; signal connections go through
// platform::connect(), which guards the slot. An escaping exception goes to the installed
// handler (the error dialog after DBSync); a silent Abort is dropped.
#include "platform/app/Exception.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class QEvent;

namespace platform {

class Application : public QObject {
    Q_OBJECT
public:
    static Application& instance();

    // Forms created through the application object stay alive until the caller releases them
    // or until releaseForms() (library unload).
    template <class T, class... A>
    T* CreateForm(A&&... args) {
        T* f = new T(std::forward<A>(args)...);
        adopt(f);
        return f;
    }
    void adopt(QWidget* w);
    void releaseForms();
    std::vector<QWidget*> forms() const;

    // Exception event. Without a handler the message goes to a plain message box.
    using ExceptionHandler = std::function<void(QObject* sender, const std::exception& e)>;
    void setOnException(ExceptionHandler h) { onException_ = std::move(h); }
    const ExceptionHandler& onException() const { return onException_; }
    // Call inside a catch block: routes the current exception. Never throws.
    void handleCurrentException(QObject* sender) noexcept;
    void handleException(QObject* sender, std::exception_ptr p) noexcept;
    // Test observer: sees every routed exception message (Abort excluded).
    std::function<void(const QString& message)> exceptionObserver;

    // Idle hook: runs when the event loop is about to wait. Message hook: sees every event
    // delivered in the process (observer only).
    int addIdleHandler(std::function<void()> fn);
    int addMessageHook(std::function<void(QObject*, QEvent*)> fn);
    void removeHook(int id);

    static void ProcessMessages();
    // Work done without a key or a click (a box booked by the automatic weighing) counts as
    // activity: sent to `from` as the first user message (QEvent::User), which message hooks see.
    static void ReportActivity(QObject* from);

    // Ends the host application: every running event loop returns (modal ones included) and the
    // host's main loop ends, so the host shuts down in its own order. Tests replace it.
    void Terminate();
    std::function<void()> onTerminate;

    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Application();
    void attachToCore();
    void onAboutToBlock();
    bool attached_ = false;
    std::vector<QPointer<QWidget>> forms_;
    ExceptionHandler onException_;
    struct Hook { int id; std::function<void()> idle; std::function<void(QObject*, QEvent*)> msg; };
    std::vector<Hook> hooks_;
    int nextHook_ = 1;
    bool inIdle_ = false;
};

// Runs fn; an exception goes to the application's handler. Returns false when fn raised.
template <class F>
bool guard(QObject* sender, F&& fn) noexcept {
    try {
        fn();
        return true;
    } catch (...) {
        Application::instance().handleCurrentException(sender);
        return false;
    }
}

// QObject::connect with the slot inside the guard. The functor takes the signal's arguments or
// none at all.
template <class Sender, class Signal, class F>
QMetaObject::Connection connect(Sender* sender, Signal signal, QObject* context, F&& fn,
                                Qt::ConnectionType type = Qt::AutoConnection) {
    return QObject::connect(
        sender, signal, context,
        [sender, f = std::forward<F>(fn)](auto&&... args) mutable {
            guard(sender, [&] {
                if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                    f(std::forward<decltype(args)>(args)...);
                else
                    f();
            });
        },
        type);
}

}  // namespace platform
