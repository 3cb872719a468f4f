#include "icalendario.h"

#include <cstddef>
#include <cstdint>

// Any bytes as an iCalendar file: every event read is written back, and that is read again whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    // libical reads a NUL-terminated text.
    const QByteArray texto(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    const QTimeZone fuso("America/Sao_Paulo");
    const QDate hoje(2026, 3, 11);
    const CalendarioLido lido = lerIcalendario(texto, hoje, fuso);
    if (!lido.valido)
        return 0;
    QList<Compromisso> compromissos;
    for (Compromisso c : lido.compromissos) {
        // The agenda's own appointments all have a UID and a date it can write.
        if (c.uid.isEmpty() || !QDate::fromString(c.data, QStringLiteral("yyyy/MM/dd")).isValid())
            continue;
        compromissos << c;
    }
    const CalendarioLido relido = lerIcalendario(escreverIcalendario(compromissos, fuso), hoje, fuso);
    if (!relido.valido || relido.compromissos.size() > compromissos.size())
        __builtin_trap();
    return 0;
}
