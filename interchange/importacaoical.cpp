/*
 * Moves appointments between the database and iCalendar data: one function reads chosen rows into
 * a list, the other parses a calendar's text and stores its events. The import parses and gives
 * out missing UIDs first, then runs one batch write that loads the stored UIDs, updates the events
 * whose UID is among them and inserts new ones afterwards. Its counts are filled in only once that
 * write has succeeded, so after a failure they stay at zero beside the error text.
 */
#include "importacaoical.h"

#include "banco.h"
#include "textos.h"

#include <QHash>
#include <QSet>

#include <array>

namespace {

using Campos = std::array<QByteArray, 6>;

// Data, hora, Titulo, local, descricao and uid as the editor writes them: a new appointment's time
// with a blank after it, a changed one's without.
Campos camposGravados(const Compromisso &c, bool novo)
{
    // The order is a contract: importarIcalendario binds element i to parameter i + 1 of both its
    // update and its insert, so the uid, element 5, must stay last to land on parameter 6, the
    // update's where clause.
    return {c.data.toUtf8(),
            (novo ? Textos::Tmais(c.hora) : Textos::T(c.hora)).toUtf8(),
            Textos::T(c.titulo).toUtf8(),
            Textos::Tmais(c.local).toUtf8(),
            Textos::Tmais(c.descricao).toUtf8(),
            c.uid.toUtf8()};
}

} // namespace

bool lerCompromissos(const QList<qint64> &codigos, QList<Compromisso> &compromissos, QString &erro)
{
    compromissos.clear();
    Leitura consulta(Conexao(), QStringLiteral("select codigo, Data, hora, Titulo, local, descricao, uid from compromisso"));
    if (!consulta.valida()) {
        erro = Banco::descricao(Conexao().lastError());
        return false;
    }
    // Each row goes straight to its place in the list.
    QHash<qint64, qsizetype> lugares;
    lugares.reserve(codigos.size());
    for (qsizetype i = 0; i < codigos.size(); ++i)
        lugares.insert(codigos[i], i);
    // Places no row fills stay marked false and are dropped at the end: for keys 7, 3, 9 with 3
    // gone from the table, the result is 7 and then 9.
    QList<Compromisso> lidos(codigos.size());
    QList<bool> achados(codigos.size(), false);
    while (consulta.proxima()) {
        const auto lugar = lugares.constFind(consulta.inteiro(0));
        if (lugar == lugares.cend())
            continue;
        Compromisso &c = lidos[*lugar];
        c = {consulta.texto(1).toString(), consulta.texto(2).toString(), consulta.texto(3).toString(),
             consulta.texto(4).toString(), consulta.texto(5).toString(), consulta.texto(6).toString()};
        // A file of an older schema that may not be upgraded here has no UIDs yet.
        if (c.uid.isEmpty())
            c.uid = Banco::novoUid();
        achados[*lugar] = true;
    }
    // The loop also ends when a read fails, so without this check a partial list would pass for a
    // complete one; compromissos is still empty here.
    if (consulta.falhou()) {
        erro = QStringLiteral("não foi possível ler os compromissos.");
        return false;
    }
    for (qsizetype i = 0; i < lidos.size(); ++i)
        if (achados[i])
            compromissos << std::move(lidos[i]);
    return true;
}

ResultadoIcalendario importarIcalendario(const QByteArray &texto, const QDate &hoje, const QTimeZone &fuso)
{
    ResultadoIcalendario r;
    CalendarioLido lido = lerIcalendario(texto, hoje, fuso);
    r.valido = lido.valido;
    if (!r.valido)
        return r;
    // Done before the batch, so events that came without a UID go through the same lookup as the
    // others and end up as inserts.
    for (Compromisso &c : lido.compromissos)
        if (c.uid.isEmpty())
            c.uid = Banco::novoUid();
    int atualizados = 0;
    const bool gravou = Banco::escreverLote(
        [&](QSqlDatabase &db, QString &erro) {
            // Set back at each run of the function, so that a run started again would not add to
            // an earlier one's count.
            atualizados = 0;
            QSet<QString> conhecidos;
            {
                Banco::Comando uids(db, QStringLiteral("select uid from compromisso where uid <> ''"));
                while (uids.proxima())
                    conhecidos.insert(uids.coluna(0).toString());
                // A set of UIDs cut short by a failed read would make stored appointments look new
                // and insert them a second time, so the batch gives up instead.
                if (!uids.valido() || uids.falhou()) {
                    erro = uids.descricao();
                    return false;
                }
            }
            // Points into lido.compromissos, which must not be changed until the inserts are done.
            QList<const Compromisso *> novos;
            {
                Banco::Comando atualizar(db, QStringLiteral("update compromisso set Data = ?, hora = ?, Titulo = ?,"
                                                            " local = ?, descricao = ? where uid = ?"));
                for (const Compromisso &c : std::as_const(lido.compromissos)) {
                    if (!conhecidos.contains(c.uid)) {
                        novos << &c;
                        conhecidos.insert(c.uid);
                        continue;
                    }
                    const Campos campos = camposGravados(c, false);
                    for (int i = 0; i < int(campos.size()); ++i)
                        atualizar.texto(i + 1, campos[i]);
                    if (!atualizar.executar(erro))
                        return false;
                    ++atualizados;
                }
            }
            Banco::Insercao inserir(db, QStringLiteral("compromisso"),
                                    {QStringLiteral("Data"), QStringLiteral("hora"), QStringLiteral("Titulo"),
                                     QStringLiteral("local"), QStringLiteral("descricao"), QStringLiteral("uid")});
            if (!inserir.iniciar(erro))
                return false;
            for (const Compromisso *c : std::as_const(novos)) {
                const Campos campos = camposGravados(*c, true);
                for (int i = 0; i < int(campos.size()); ++i)
                    inserir.texto(i + 1, campos[i]);
                if (!inserir.gravar(erro))
                    return false;
            }
            return inserir.concluir(erro);
        },
        &r.erro);
    if (!gravou)
        return r;
    r.atualizados = atualizados;
    // With 10 events read and 3 sent to the update, 7 count as imported.
    r.importados = int(lido.compromissos.size()) - atualizados;
    r.ignorados = lido.ignorados;
    return r;
}

QString mensagemIcalendario(const ResultadoIcalendario &r)
{
    return QStringLiteral("%1 compromissos importados, %2 atualizados, %3 tarefas, notas e eventos sem data ignorados.")
        .arg(r.importados)
        .arg(r.atualizados)
        .arg(r.ignorados);
}
