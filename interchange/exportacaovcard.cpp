/*
 * Streams the contacts of `agenda` to a device as vCard text in blocks, so that the export is not
 * gathered in memory as a whole. Each row that passes the key filter is joined by its photo and
 * appended to `bloco`, which goes out when it is full and once more after the last row. `quantos`
 * counts the cards formatted, so it tells what was written only after a true return.
 */
#include "exportacaovcard.h"

#include "banco.h"
#include "dadoscontato.h"
#include "fotosimportadas.h"
#include "vcard.h"

bool exportarVcard(QIODevice &saida, const QSet<qint64> *somente, int &quantos, QString &erro)
{
    quantos = 0;
    Leitura consulta(Conexao(), QStringLiteral("select * from agenda order by ") + QString::fromUtf8(OrdemDosContatos));
    if (!consulta.valida()) {
        erro = Banco::descricao(Conexao().lastError());
        return false;
    }
    const char *const nomes[] = {"código", "nome", "grupo", "tipo", "cpf", "nascimento", "pais", "estado",
                                 "cidade", "bairro", "endereco", "tel", "tel2", "cel", "email", "site",
                                 "adicionais", "local"};
    // Column positions are looked up once. `ContatoGravado` is filled by position, so `nomes` and
    // the initialisers below must change together.
    int c[std::size(nomes)];
    for (size_t i = 0; i < std::size(nomes); ++i)
        c[i] = consulta.coluna(QString::fromUtf8(nomes[i]));
    QByteArray bloco;
    bloco.reserve(80 * 1024);
    while (consulta.proxima()) {
        if (somente && !somente->contains(consulta.inteiro(c[0])))
            continue;
        const ContatoGravado contato{consulta.texto(c[1]),  consulta.texto(c[2]),  consulta.texto(c[3]),
                                     consulta.texto(c[4]),  consulta.texto(c[5]),  consulta.texto(c[6]),
                                     consulta.texto(c[7]),  consulta.texto(c[8]),  consulta.texto(c[9]),
                                     consulta.texto(c[10]), consulta.texto(c[11]), consulta.texto(c[12]),
                                     consulta.texto(c[13]), consulta.texto(c[14]), consulta.texto(c[15]),
                                     consulta.texto(c[16])};
        QByteArray formato;
        const QUtf8StringView local = consulta.texto(c[17]);
        const QByteArray foto = local.isEmpty() ? QByteArray() : lerFoto(local.toString(), formato);
        escreverCartao(bloco, contato, foto, formato);
        ++quantos;
        // The 16 KiB reserved above this limit let a block of just under 64 KiB take one more card
        // without growing.
        if (bloco.size() >= 64 * 1024) {
            if (saida.write(bloco) != bloco.size()) {
                erro = saida.errorString();
                return false;
            }
            bloco.resize(0); // keeps its memory for the next block
        }
    }
    if (saida.write(bloco) != bloco.size()) {
        erro = saida.errorString();
        return false;
    }
    return true;
}
