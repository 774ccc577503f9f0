#pragma once

#include "support/OuvinteTcp.h"

#include <QElapsedTimer>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace korbe::bench {

// Each text sent bare on a connection of its own to the listener, as the printer received
// it; milliseconds. Exits on a failure.
inline double enviaCru(const test::OuvinteTcp& impressora, const QList<QByteArray>& textos) {
    QElapsedTimer t;
    t.start();
    for (const QByteArray& e : textos) {
        const int s = impressora.conecta();
        if (s < 0 || ::send(s, e.constData(), size_t(e.size()), MSG_NOSIGNAL) != e.size()) {
            std::perror("bare send");
            std::exit(1);
        }
        ::shutdown(s, SHUT_WR);
        ::close(s);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace korbe::bench
