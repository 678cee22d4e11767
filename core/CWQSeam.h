#pragma once

#include <QLoggingCategory>
#include <QStringList>

#include <atomic>
#include <functional>

// The state of one seam: the implementation a higher library installed, and the fallback a
// lower one answers with while nothing is installed. Constant-initialised, so a seam may be
// asked during static start-up; reaching the fallback logs once under the seam's category.
class CWQSeamSlot {
public:
    using Category = const QLoggingCategory& (*)();
    using Fallback = void* (*)();

    constexpr CWQSeamSlot(const char* name, Category category, Fallback fallback)
        : m_name(name)
        , m_category(category)
        , m_fallback(fallback)
    {
    }
    CWQSeamSlot(const CWQSeamSlot&) = delete;
    CWQSeamSlot& operator=(const CWQSeamSlot&) = delete;

    void* get();
    void* installed() const { return m_installed.load(std::memory_order_acquire); }
    void set(void* implementation) { m_installed.store(implementation, std::memory_order_release); }
    const char* name() const { return m_name; }

private:
    const char* m_name;
    Category m_category;
    Fallback m_fallback;
    std::atomic<void*> m_installed { nullptr };
    std::atomic<bool> m_reported { false };
};

// The seams linked into this program, for the wiring check: one listing beside each slot.
class CWQSeamList {
public:
    explicit CWQSeamList(CWQSeamSlot& slot);
    // Names of the listed seams that have nothing installed, sorted.
    static QStringList emptySeams();
    static QStringList allSeams();
};

// A seam: an interface a lower library defines and a higher one implements. The interface
// derives from CWQSeam<itself>; its source defines the slot with the seam's name, category
// and fallback (cwqSeamFallback) and lists it. Installed objects are not owned.
template <typename T> class CWQSeam {
public:
    // The installed implementation, or the fallback (whose first use logs).
    static T* instance() { return static_cast<T*>(s_slot.get()); }
    // nullptr restores the fallback.
    static void install(T* implementation) { s_slot.set(implementation); }
    static void uninstall() { s_slot.set(nullptr); }
    // The installed implementation, or null.
    static T* installed() { return static_cast<T*>(s_slot.installed()); }

    // Defined by the seam's own source.
    static CWQSeamSlot s_slot;

protected:
    CWQSeam() = default;
    ~CWQSeam() = default;
};

// The fallback object of a seam: F answers for T while nothing is installed.
template <typename T, typename F = T> void* cwqSeamFallback()
{
    static F fallback;
    return static_cast<T*>(&fallback);
}

// The name and state of one hook in a table of hooks (a seam made of single calls).
class CWQHookBase {
public:
    CWQHookBase(const char* name, CWQSeamSlot::Category category)
        : m_name(name)
        , m_category(category)
    {
    }
    CWQHookBase(const CWQHookBase& other)
        : m_name(other.m_name)
        , m_category(other.m_category)
    {
    }
    // A hook keeps its own name and category; only the installed call is assigned.
    CWQHookBase& operator=(const CWQHookBase&) { return *this; }
    virtual ~CWQHookBase() = default;

    const char* name() const { return m_name; }
    virtual bool isSet() const = 0;

protected:
    // Logs once that the hook was reached with nothing installed.
    void reportEmpty() const;

private:
    const char* m_name;
    CWQSeamSlot::Category m_category;
    mutable std::atomic<bool> m_reported { false };
};

template <typename Signature> class CWQHook;

// A hook a higher subsystem installs by assignment. Calling an empty one logs once and
// gives the empty answer of its result type.
template <typename R, typename... A> class CWQHook<R(A...)> : public CWQHookBase {
public:
    using Function = std::function<R(A...)>;
    using CWQHookBase::CWQHookBase;
    CWQHook(const CWQHook&) = default;
    CWQHook& operator=(const CWQHook&) = default;

    CWQHook& operator=(Function function)
    {
        m_call = std::move(function);
        return *this;
    }
    explicit operator bool() const { return bool(m_call); }
    bool isSet() const override { return bool(m_call); }

    R operator()(A... args) const
    {
        if (!m_call) {
            reportEmpty();
            return R();
        }
        return m_call(std::forward<A>(args)...);
    }

private:
    Function m_call;
};
