#pragma once

#include <QString>

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// A queued call: a callable with the values bound to it when it was queued, run once on a
// worker thread, and an optional key by which a queue refuses a second call for the same thing.
class CWQRunFunctionTask {
public:
    CWQRunFunctionTask() = default;
    explicit CWQRunFunctionTask(std::function<void()> call, const QString& key = QString())
        : m_call(std::move(call))
        , m_key(key)
    {
    }

    // fn with args converted to its parameter types now, so the call sees the values as they
    // were when queued: a QString argument is copied, never referenced. A result is dropped;
    // task functions report through notifications.
    template <typename R, typename... P, typename... A>
    static CWQRunFunctionTask bind(R (*fn)(P...), A&&... args)
    {
        static_assert(sizeof...(P) == sizeof...(A), "every parameter needs its value");
        return CWQRunFunctionTask([fn, bound = std::tuple<std::decay_t<P>...>(std::forward<A>(args)...)] {
            (void)std::apply(fn, bound);
        });
    }

    void run() const
    {
        if (m_call)
            m_call();
    }
    bool isNull() const { return !m_call; }
    // The same call under a key.
    CWQRunFunctionTask withKey(const QString& key) const
    {
        CWQRunFunctionTask keyed(*this);
        keyed.m_key = key;
        return keyed;
    }
    // Empty when the queue does not care about duplicates.
    const QString& taskKey() const { return m_key; }

private:
    std::function<void()> m_call;
    QString m_key;
};
