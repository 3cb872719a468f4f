#include "banco.h"
#include "motor.h"
#include "sqlite.h"

#include "conferencia.h"
#include "sqlitefuncoes.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace Sqlite {

// Fills the key columns that are empty. A group that was already waiting for its key before this
// write (written by another tool) and whose folded name another group holds keeps no key; any other
// refusal of the unique index fails the write, so a duplicate group is refused in its own transaction.
bool preencherChaves(QSqlDatabase &db, const QSet<qint64> &gruposTolerados, QString &erro)
{
    auto falhar = [&erro](const QSqlQuery &q) {
        erro = Banco::descricao(q.lastError());
        return false;
    };
    QSqlQuery ler(db);
    ler.setForwardOnly(true);
    QList<QPair<qint64, QString>> pendentes;

    auto lerPendentes = [&](const char *sql) {
        pendentes.clear();
        if (!ler.exec(QString::fromUtf8(sql)))
            return false;
        while (ler.next())
            pendentes.append({ler.value(0).toLongLong(), ler.value(1).toString()});
        return !ler.lastError().isValid();
    };

    QSqlQuery gravar(db);
    auto preencher = [&](const char *selecao, const char *atualizacao, auto chave) {
        if (!lerPendentes(selecao))
            return falhar(ler);
        gravar.prepare(QString::fromUtf8(atualizacao));
        for (const auto &[codigo, texto] : pendentes) {
            gravar.addBindValue(chave(texto));
            gravar.addBindValue(codigo);
            if (!gravar.exec())
                return falhar(gravar);
        }
        return true;
    };
    if (!preencher("SELECT \"código\", nome FROM agenda WHERE ordem_nome IS NULL",
                   "UPDATE agenda SET ordem_nome = ? WHERE \"código\" = ?",
                   [](const QString &nome) { return Banco::chaveOrdem(nome); })
        || !preencher("SELECT \"código\", grupo FROM agenda WHERE chave_grupo IS NULL",
                      "UPDATE agenda SET chave_grupo = ? WHERE \"código\" = ?",
                      [](const QString &grupo) { return Banco::chaveGrupo(grupo); }))
        return false;

    if (!lerPendentes("SELECT \"código\", nome FROM grupo WHERE chave IS NULL"))
        return falhar(ler);
    // The groups that were waiting come first: a new group that repeats one of them is the one refused.
    std::stable_partition(pendentes.begin(), pendentes.end(),
                          [&](const QPair<qint64, QString> &grupo) { return gruposTolerados.contains(grupo.first); });
    gravar.prepare(QStringLiteral("UPDATE grupo SET chave = ? WHERE \"código\" = ?"));
    // A refused statement undoes a server's whole transaction: a refusal that is tolerated undoes only
    // itself, back to its savepoint.
    QSqlQuery marco(db);
    for (const auto &[linha, nome] : pendentes) {
        const bool tolerado = gruposTolerados.contains(linha);
        if (tolerado && !marco.exec(QStringLiteral("SAVEPOINT chave_tolerada")))
            return falhar(marco);
        gravar.addBindValue(Banco::chaveGrupo(nome));
        gravar.addBindValue(linha);
        const bool gravou = gravar.exec();
        if (!gravou && !(tolerado && Banco::tipoDoErro(gravar.lastError()) == Banco::Erro::Duplicado))
            return falhar(gravar);
        if (tolerado && ((!gravou && !marco.exec(QStringLiteral("ROLLBACK TO chave_tolerada")))
                         || !marco.exec(QStringLiteral("RELEASE chave_tolerada"))))
            return falhar(marco);
    }
    return true;
}

QSet<qint64> gruposSemChave(QSqlDatabase &db)
{
    QSet<qint64> linhas;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT \"código\" FROM grupo WHERE chave IS NULL")))
        while (q.next())
            linhas.insert(q.value(0).toLongLong());
    return linhas;
}

bool gravarVersaoChaves(QSqlDatabase &db, QString &erro)
{
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("DELETE FROM chaves"));
    if (ok) {
        q.prepare(QStringLiteral("INSERT INTO chaves (versao) VALUES (?)"));
        q.addBindValue(Banco::versaoChaves());
        ok = q.exec();
    }
    if (!ok)
        erro = Banco::descricao(q.lastError());
    return ok;
}

// Rebuilds every key when another collator wrote them, and fills the keys that rows written by
// other tools lack. Nothing here stops the opening: a file that cannot be written (read-only, busy)
// keeps its keys until a later opening or the next save.
void prepararChaves(QSqlDatabase &db)
{
    // One statement: every list load asks this first, and on a server each statement is a round trip.
    QSqlQuery olhar(db);
    if (!olhar.exec(QStringLiteral("SELECT (SELECT versao FROM chaves LIMIT 1),"
                                   " EXISTS (SELECT 1 FROM agenda WHERE ordem_nome IS NULL)"
                                   " OR EXISTS (SELECT 1 FROM agenda WHERE chave_grupo IS NULL)"
                                   " OR EXISTS (SELECT 1 FROM grupo WHERE chave IS NULL)"))
        || !olhar.next()) {
        // Said by the action's next read, if that fails too.
        leituraFalhou(db);
        return;
    }
    const bool reconstruir = Banco::chavesAntigas(olhar.value(0).toString());
    const bool faltam = olhar.value(1).toBool();
    olhar.finish();
    if (!reconstruir && !faltam)
        return;
    // A list still reading the rows ends on the rows it began with.
    Leitura::concluirAbertas();
    // Only a rebuild is worth waiting for the lock; missing keys are filled by the next save anyway.
    // Our own check of the file would hold it.
    interromperConferencia();
    if (!reconstruir)
        motorDe(db).definirEspera(db, 0);
    if (executar(db, motorDe(db).inicioDaEscrita())) {
        QString erro;
        bool ok = !reconstruir
                  || (executar(db, "UPDATE agenda SET ordem_nome = NULL, chave_grupo = NULL")
                      && executar(db, "UPDATE grupo SET chave = NULL") && gravarVersaoChaves(db, erro));
        ok = ok && preencherChaves(db, gruposSemChave(db), erro) && motorDe(db).confirmar(db, erro);
        if (!ok)
            executar(db, "ROLLBACK");
    }
    motorDe(db).definirEspera(db, esperaMs);
}

} // namespace Sqlite

namespace Banco {

QString novoUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace Banco
