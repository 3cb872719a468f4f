#include "lertudo.h"
#include "vcard.h"

// Any bytes as a vCard file: every card is read, and written back as the export would, within 75 octets a line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    lerTudo<LeitorVcard>(dados, tamanho, [](const ContatoLido &contato, const QList<QPair<QString, QString>> &campos) {
        if (campos.size() != 17)
            return;
        QByteArray utf8[17];
        for (int i = 0; i < 17; ++i)
            utf8[i] = campos[i].second.toUtf8();
        auto v = [&](int i) { return QUtf8StringView(utf8[i]); };
        const ContatoGravado gravado{v(0), v(1), v(16), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10),
                                     v(11), v(13), v(12), v(15)};
        QByteArray saida;
        escreverCartao(saida, gravado, contato.foto, "PNG");
        for (const QByteArray &linha : saida.split('\n'))
            if (linha.size() > 76)
                __builtin_trap();
    });
    return 0;
}
