/*
 * Sends bytes to a socket at a rate that may change at any time: write queues them, a timer hands
 * out a share per tick, and it stops once the queue is empty.
 */
#include "tools/localserver/CWQLocalWritePace.h"

#include <QTcpSocket>
#include <QTimer>

// The rate is kept by reference, so it must outlive this object, and changes to it are seen at the
// next tick.
CWQLocalWritePace::CWQLocalWritePace(QTcpSocket* socket, const CWQLocalWriteRate& rate, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_rate(rate)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &CWQLocalWritePace::tick);
}

void CWQLocalWritePace::write(const QByteArray& bytes)
{
    // Unpaced, bytes still queue behind those that wait, so a stream keeps its order.
    if (m_rate.bytesPerSecond <= 0 && !m_rate.paused && m_waiting.isEmpty()) {
        m_socket->write(bytes);
        return;
    }
    m_waiting.append(bytes);
    resume();
}

void CWQLocalWritePace::resume()
{
    if (!m_waiting.isEmpty() && !m_timer->isActive())
        m_timer->start();
}

void CWQLocalWritePace::tick()
{
    if (m_rate.paused)
        return;
    // At 10000 bytes per second a tick sends 200. At 30 the division gives 0, so the minimum of 1
    // keeps the stream moving.
    const qint64 share = m_rate.bytesPerSecond <= 0 ? m_waiting.size()
                                                    : qMax<qint64>(1, m_rate.bytesPerSecond * kTickMs / 1000);
    const int n = int(qMin<qint64>(share, m_waiting.size()));
    m_socket->write(m_waiting.constData(), n);
    m_waiting.remove(0, n);
    if (m_waiting.isEmpty())
        m_timer->stop();
}
