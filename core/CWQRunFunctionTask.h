#pragma once

#include <QString>

#include <type_traits>
#include <utility>

// A queued call that a worker thread runs once and then deletes.
class CWQRunFunctionTask {
public:
    virtual ~CWQRunFunctionTask() = default;
    virtual void run() = 0;
    // Identifies a task for refusing duplicates; empty when the queue does not care.
    virtual QString taskKey() const { return QString(); }
};

// A plain function and its five arguments, stored by value when queued, so the call
// sees the values as they were then. Class-type arguments reach the function as
// const references to the stored copies.
template <typename Fn, typename A1, typename A2, typename A3, typename A4, typename A5>
class CWQStoredFunctorCall5 : public CWQRunFunctionTask {
public:
    CWQStoredFunctorCall5(Fn fn, A1 a1, A2 a2, A3 a3, A4 a4, A5 a5)
        : m_fn(fn)
        , m_a1(std::move(a1))
        , m_a2(std::move(a2))
        , m_a3(std::move(a3))
        , m_a4(std::move(a4))
        , m_a5(std::move(a5))
    {
    }

    // A function's result, if any, is dropped: task functions report through notifications.
    void run() override { (void)m_fn(m_a1, m_a2, m_a3, m_a4, m_a5); }

protected:
    Fn m_fn;
    A1 m_a1;
    A2 m_a2;
    A3 m_a3;
    A4 m_a4;
    A5 m_a5;
};

// The picture loader's task: the same stored call, whose result (a picture) is
// dropped because the function reports it itself, under a key that keeps a second
// request for the same picture out of the queue.
template <typename Fn, typename A1, typename A2, typename A3, typename A4, typename A5>
class CWQResFunctorCall5 : public CWQStoredFunctorCall5<Fn, A1, A2, A3, A4, A5> {
public:
    CWQResFunctorCall5(const QString& key, Fn fn, A1 a1, A2 a2, A3 a3, A4 a4, A5 a5)
        : CWQStoredFunctorCall5<Fn, A1, A2, A3, A4, A5>(
            fn, std::move(a1), std::move(a2), std::move(a3), std::move(a4), std::move(a5))
        , m_key(key)
    {
    }

    QString taskKey() const override { return m_key; }

private:
    QString m_key;
};

// Deduces the stored types from the function's parameters, so callers write
// makeStoredCall5(&fn, ...) and QString arguments are copied, not referenced.
template <typename R, typename... P, typename... A>
CWQRunFunctionTask* makeStoredCall5(R (*fn)(P...), A&&... args)
{
    static_assert(sizeof...(P) == 5, "a stored call takes exactly five arguments");
    return new CWQStoredFunctorCall5<R (*)(P...), std::decay_t<P>...>(fn, std::forward<A>(args)...);
}

template <typename R, typename... P, typename... A>
CWQRunFunctionTask* makeResCall5(const QString& key, R (*fn)(P...), A&&... args)
{
    static_assert(sizeof...(P) == 5, "a stored call takes exactly five arguments");
    return new CWQResFunctorCall5<R (*)(P...), std::decay_t<P>...>(key, fn, std::forward<A>(args)...);
}
