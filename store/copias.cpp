#include "banco.h"
#include "motor.h"
#include "postgres.h"
#include "sqlite.h"

#include "arquivos.h"
#include "conferencia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace Sqlite;

namespace Sqlite {

// Reads the bytes of the database file behind `banco` through SQLite's own descriptor: opening the
// file once more and closing it would drop every lock this process holds on it, since POSIX locks
// belong to the process, not to the descriptor.
bool lerBytes(sqlite3 *banco, const std::function<bool(QByteArrayView)> &bloco)
{
    sqlite3_file *arquivo = nullptr;
    sqlite3_int64 tamanho = 0;
    if (!banco || sqlite3_file_control(banco, "main", SQLITE_FCNTL_FILE_POINTER, &arquivo) != SQLITE_OK || !arquivo
        || !arquivo->pMethods || arquivo->pMethods->xFileSize(arquivo, &tamanho) != SQLITE_OK)
        return false;
    QByteArray dados(int(std::min<sqlite3_int64>(tamanho, 1 << 20)), Qt::Uninitialized);
    for (sqlite3_int64 posicao = 0; posicao < tamanho;) {
        const int n = int(std::min<sqlite3_int64>(dados.size(), tamanho - posicao));
        if (arquivo->pMethods->xRead(arquivo, dados.data(), n, posicao) != SQLITE_OK
            || !bloco(QByteArrayView(dados.constData(), n)))
            return false;
        posicao += n;
    }
    return true;
}

// Writes those bytes to the new file `destino`, with no wider permissions than the database has.
bool guardarBytes(sqlite3 *banco, const QString &caminho, const QString &destino)
{
    struct stat dados;
    QSaveFile copia(destino);
    if (::stat(QFile::encodeName(caminho).constData(), &dados) != 0 || !copia.open(QIODevice::WriteOnly)
        || ::fchmod(copia.handle(), dados.st_mode & 07777) != 0)
        return false;
    return lerBytes(banco, [&copia](QByteArrayView bloco) { return copia.write(bloco.data(), bloco.size()) == bloco.size(); })
           && copia.commit();
}

// Whether the file `outro` holds exactly the bytes of the database behind `banco`.
bool mesmosBytes(sqlite3 *banco, const QString &outro)
{
    QFile arquivo;
    sqlite3_file *proprio = nullptr;
    sqlite3_int64 tamanho = -1;
    if (Arquivos::abrirComum(arquivo, outro, std::numeric_limits<qint64>::max()) != Arquivos::Abertura::Aberto
        || sqlite3_file_control(banco, "main", SQLITE_FCNTL_FILE_POINTER, &proprio) != SQLITE_OK || !proprio
        || proprio->pMethods->xFileSize(proprio, &tamanho) != SQLITE_OK || tamanho != arquivo.size())
        return false;
    return lerBytes(banco, [&arquivo](QByteArrayView bloco) { return arquivo.read(bloco.size()) == bloco; });
}

} // namespace Sqlite

namespace {

std::function<void()> passoDaRestauracao;

// Runs `copia` for `paginas` pages (all of them when negative), waiting for other users' locks.
int avancar(sqlite3_backup *copia, int paginas)
{
    int rc;
    int esperado = 0;
    while ((rc = sqlite3_backup_step(copia, paginas)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (esperado >= esperaMs)
            break;
        sqlite3_sleep(50);
        esperado += 50;
    }
    return rc;
}

// SQLite's online backup from `origem` into `destino`; null, with the description in `erro`, when it
// cannot start: it refuses a destination in the middle of a transaction, or no memory is left.
sqlite3_backup *iniciarCopia(sqlite3 *origem, sqlite3 *destino, QString &erro)
{
    sqlite3_backup *copia = sqlite3_backup_init(destino, "main", origem, "main");
    if (!copia)
        erro = sqlite3_errcode(destino) == SQLITE_ERROR
                   ? QStringLiteral("o arquivo de destino está em uso.")
                   : descricaoSqlite(sqlite3_extended_errcode(destino), QString::fromUtf8(sqlite3_errmsg(destino)));
    return copia;
}

// Copies the whole database behind `origem` into the file `destino` (created or replaced), with
// SQLite's online backup: one consistent snapshot even while other users write.
QString copiar(sqlite3 *origem, sqlite3 *destino)
{
    QString erro;
    sqlite3_backup *copia = iniciarCopia(origem, destino, erro);
    if (!copia)
        return erro;
    const int rc = avancar(copia, -1);
    sqlite3_backup_finish(copia);
    return rc == SQLITE_DONE ? QString() : descricaoSqlite(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

QString integridade(sqlite3 *banco)
{
    sqlite3_stmt *consulta = nullptr;
    QString resultado;
    if (sqlite3_prepare_v2(banco, "PRAGMA integrity_check", -1, &consulta, nullptr) == SQLITE_OK
        && sqlite3_step(consulta) == SQLITE_ROW)
        resultado = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(consulta, 0)));
    sqlite3_finalize(consulta);
    return resultado == QLatin1String("ok") ? QString() : QStringLiteral("o banco de dados está danificado.");
}

// The copy written whole in `parcial` takes the name `destino`; after `erro`, nothing is left of it.
QString nomearCopia(const QString &parcial, const QString &destino, QString erro)
{
    if (erro.isEmpty() && std::rename(QFile::encodeName(parcial).constData(), QFile::encodeName(destino).constData()) != 0)
        erro = QStringLiteral("não foi possível gravar o arquivo %1.").arg(QDir::toNativeSeparators(destino));
    if (!erro.isEmpty())
        QFile::remove(parcial);
    return erro;
}

// Writes a checked copy of the database behind `origem` to `destino`, through a temporary file
// that takes the name only once the copy is whole.
QString copiarParaArquivo(sqlite3 *origem, const QString &destino)
{
    const QString parcial = destino + QStringLiteral(".parcial");
    QFile::remove(parcial);
    sqlite3 *copia = nullptr;
    QString erro;
    if (sqlite3_open_v2(QFile::encodeName(parcial).constData(), &copia, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK)
        erro = QStringLiteral("não foi possível criar o arquivo %1.").arg(QDir::toNativeSeparators(destino));
    if (erro.isEmpty())
        erro = copiar(origem, copia);
    if (erro.isEmpty())
        erro = integridade(copia);
    sqlite3_close(copia);
    return nomearCopia(parcial, destino, erro);
}

// The tables of a copy, each read in the order of its key, and the schema version that brought it; the
// notes and the key version replace the rows a new file is made with.
const struct
{
    const char *nome;
    const char *chave;
    int desde;
} TabelasDaCopia[] = {
    {"agenda", "\"código\"", 3}, {"compromisso", "codigo", 3}, {"grupo", "\"código\"", 3},
    {"anotacoes", "mes", 3},      {"chaves", "versao", 3},     {"foto", "nome", 4},
};

// Copies every row `servidor` holds in its tables of schema version `versao` into `arquivo`, a new
// database file of ours; the keys the server gave out go on after the copy's, removed ones included.
QString copiarLinhas(QSqlDatabase &servidor, int versao, QSqlDatabase &arquivo)
{
    QSqlQuery ler(servidor);
    ler.setForwardOnly(true);
    QSqlQuery gravar(arquivo);
    auto falhou = [](const QSqlQuery &q) { return Banco::descricao(q.lastError()); };
    if (!gravar.exec(QStringLiteral("BEGIN")) || !gravar.exec(QStringLiteral("DELETE FROM anotacoes"))
        || !gravar.exec(QStringLiteral("DELETE FROM chaves")))
        return falhou(gravar);
    for (const auto &[tabela, chave, desde] : TabelasDaCopia) {
        if (desde > versao)
            continue;
        if (!ler.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(tabela), QString::fromUtf8(chave))))
            return falhou(ler);
        const QSqlRecord colunas = ler.record();
        QStringList nomes;
        for (int i = 0; i < colunas.count(); ++i)
            nomes << u'"' + colunas.fieldName(i) + u'"';
        if (!gravar.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QLatin1String(tabela), nomes.join(u','), QStringList(nomes.size(), QStringLiteral("?")).join(u','))))
            return falhou(gravar);
        while (ler.next()) {
            for (int i = 0; i < colunas.count(); ++i)
                gravar.bindValue(i, ler.value(i));
            if (!gravar.exec())
                return falhou(gravar);
        }
        if (ler.lastError().isValid())
            return falhou(ler);
    }
    for (const auto &[tabela, chave] : {std::pair{"agenda", "código"}, {"compromisso", "codigo"}, {"grupo", "código"}}) {
        // A role that may only read tables sees no sequence's value: its copy goes on from the last row.
        if (!ler.exec(QStringLiteral("SELECT coalesce((SELECT last_value FROM pg_catalog.pg_sequences WHERE"
                                     " format('%I.%I', schemaname, sequencename)::regclass"
                                     " = pg_get_serial_sequence('%1', '%2')::regclass), 0)")
                          .arg(QLatin1String(tabela), QString::fromUtf8(chave)))
            || !ler.next())
            return falhou(ler);
        gravar.prepare(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"));
        gravar.addBindValue(ler.value(0));
        gravar.addBindValue(QLatin1String(tabela));
        QSqlQuery nova(arquivo);
        nova.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? WHERE NOT EXISTS"
                                    " (SELECT 1 FROM sqlite_sequence WHERE name = ?)"));
        nova.addBindValue(QLatin1String(tabela));
        nova.addBindValue(ler.value(0));
        nova.addBindValue(QLatin1String(tabela));
        if (!gravar.exec() || !nova.exec())
            return falhou(gravar.lastError().isValid() ? gravar : nova);
    }
    return gravar.exec(QStringLiteral("COMMIT")) ? QString() : falhou(gravar);
}

// Puts the checked copy behind `copia` in place of the file `caminho`, after keeping that file's bytes
// as they are in `anterior`: a damaged file is kept too, since that is when a backup matters most.
QString substituir(const QString &caminho, bool local, sqlite3 *copia, const QString &anterior)
{
    const QString atual = QDir::toNativeSeparators(caminho);
    if (!QFileInfo::exists(caminho) && !local)
        return QStringLiteral("o banco de dados atual %1 não foi encontrado.").arg(atual);
    if (local)
        QDir().mkpath(QFileInfo(caminho).absolutePath());
    sqlite3 *destino = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(caminho).constData(), &destino,
                             SQLITE_OPEN_READWRITE | (local ? SQLITE_OPEN_CREATE : 0), nullptr);
    QString erro;
    sqlite3_backup *passos = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(destino, esperaMs);
        passos = iniciarCopia(copia, destino, erro);
    } else {
        erro = descricaoSqlite(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    // A first step of no pages takes the file's lock and keeps it to the last step, so that no other
    // user's save falls between the kept bytes and the restored ones. A file too damaged to take the
    // lock is of no use to them anyway: a whole new file takes its name.
    bool inteiro = false;
    auto passo = [&](int paginas, int pronto) {
        rc = avancar(passos, paginas);
        if (rc == pronto)
            return;
        if (danificado(rc))
            inteiro = true;
        else
            erro = descricaoSqlite(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    };
    if (passos)
        passo(0, SQLITE_OK);
    bool guardou = false;
    if (erro.isEmpty() && QFileInfo(caminho).size() > 0) {
        guardou = guardarBytes(destino, caminho, anterior);
        if (!guardou)
            erro = QStringLiteral("não foi possível guardar os dados atuais em %1.").arg(QDir::toNativeSeparators(anterior));
    }
    if (erro.isEmpty() && passoDaRestauracao)
        passoDaRestauracao();
    // The backup replaces the pages in one transaction of the file in use: the other users'
    // connections see the old data or the new, never a mix, and a crash rolls it back.
    if (erro.isEmpty() && !inteiro)
        passo(-1, SQLITE_DONE);
    sqlite3_backup_finish(passos);
    sqlite3_close(destino);
    if (erro.isEmpty() && inteiro)
        erro = copiarParaArquivo(copia, caminho);
    if (erro.isEmpty())
        return {};
    if (guardou)
        QFile::remove(anterior);
    return QStringLiteral("o banco de dados atual %1 não pôde ser substituído: %2").arg(atual, erro);
}
// Writes what is left to read of `de` into a new file `para`.
bool copiarConteudo(QFile &de, const QString &para)
{
    QFile destino(para);
    if (!destino.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (qint64 lidos; (lidos = de.read(bloco.data(), bloco.size())) != 0;)
        if (lidos < 0 || destino.write(bloco.constData(), lidos) != lidos)
            return false;
    return destino.flush();
}

} // namespace

namespace Sqlite {

QString usarCopia(const QString &origem, const Banco::Arquivo &atual, const std::function<QString(sqlite3 *)> &depois)
{
    // Far beyond any agenda, yet a sane bound for a file that is copied whole.
    constexpr qint64 MaiorBanco = qint64(64) << 30;
    const QString nome = QStringLiteral("lumaro-restauracao");
    const QString temporario = atual.caminho + QStringLiteral(".restauracao");
    const QString diarioTemporario = temporario + QStringLiteral("-journal");
    if (atual.local)
        QDir().mkpath(QFileInfo(atual.caminho).absolutePath());
    QFile::remove(temporario);
    QFile::remove(diarioTemporario);
    auto daCopia = [&origem](const QString &motivo) {
        return QStringLiteral("a cópia %1 não pode ser restaurada: %2").arg(QDir::toNativeSeparators(origem), motivo);
    };
    QString motivo;
    QFile escolhida;
    const Arquivos::Abertura abertura = Arquivos::abrirComum(escolhida, origem, MaiorBanco);
    if (abertura != Arquivos::Abertura::Aberto)
        motivo = daCopia(Arquivos::descricao(abertura));
    else if (!copiarConteudo(escolhida, temporario))
        motivo = QStringLiteral("não foi possível gravar a cópia temporária %1.").arg(QDir::toNativeSeparators(temporario));
    // A copy taken in the middle of a save has its journal beside it: with it, SQLite rolls the
    // private copy back to the last commit, and the chosen file is never written.
    QFile diario;
    if (motivo.isEmpty()
        && Arquivos::abrirComum(diario, origem + QStringLiteral("-journal"), MaiorBanco) == Arquivos::Abertura::Aberto
        && diario.size() > 0 && !copiarConteudo(diario, diarioTemporario))
        motivo = QStringLiteral("não foi possível gravar a cópia temporária %1.").arg(QDir::toNativeSeparators(diarioTemporario));
    if (motivo.isEmpty()) {
        motivo = abrirConexao(nome, temporario, atual.senha, false, Escrita::SemCopia).texto;
        sqlite3 *copia = handleDe(QSqlDatabase::database(nome, false));
        if (motivo.isEmpty())
            motivo = integridade(copia);
        if (!motivo.isEmpty())
            motivo = daCopia(motivo);
        else
            motivo = depois(copia);
    }
    QSqlDatabase::removeDatabase(nome);
    QFile::remove(temporario);
    QFile::remove(diarioTemporario);
    return motivo;
}

} // namespace Sqlite

namespace Postgres {

// A server's data written as the standard file a backup of a file is, which any SQLite tool reads and
// a restore takes back.
QString copiarParaArquivo(QSqlDatabase &db, int versao, const QString &destino, const QString &senha)
{
    const QString parcial = destino + QStringLiteral(".parcial");
    QFile::remove(parcial);
    const QString nome = QStringLiteral("lumaro-copia-do-servidor");
    QString erro = Banco::abrir(nome, parcial, senha, true);
    if (erro.isEmpty()) {
        QSqlDatabase arquivo = QSqlDatabase::database(nome, false);
        erro = copiarLinhas(db, versao, arquivo);
        if (erro.isEmpty())
            erro = integridade(handleDe(arquivo));
    }
    QSqlDatabase::removeDatabase(nome);
    return nomearCopia(parcial, destino, erro);
}

} // namespace Postgres

namespace Banco {

void definirPassoDaRestauracao(std::function<void()> passo)
{
    passoDaRestauracao = std::move(passo);
}

bool copiarPara(const QString &destino, const QString &senhaDaCopia, QString *erro)
{
    QSqlDatabase db = Conexao();
    sqlite3 *origem = handleDe(db);
    QString motivo;
    if (origem) {
        motivo = copiarParaArquivo(origem, destino);
    } else if (db.isOpen() && motorDe(db).ehServidor()) {
        // A list still reading holds a transaction of its own; the copy reads one snapshot.
        Leitura::concluirAbertas();
        QSqlQuery instantaneo(db);
        motivo = instantaneo.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
                     ? Postgres::copiarParaArquivo(db, VersaoEsquema, destino, senhaDaCopia)
                     : descricao(instantaneo.lastError());
        instantaneo.exec(QStringLiteral("ROLLBACK"));
    } else {
        motivo = descricao(QSqlError());
    }
    if (erro)
        *erro = motivo;
    return motivo.isEmpty();
}

QString conferirCopia(const QString &origem, const Arquivo &atual)
{
    return usarCopia(origem, atual, [](sqlite3 *) { return QString(); });
}

bool restaurar(const QString &origem, const Arquivo &atual, const QString &anterior, QString *erro)
{
    // A list still reading, or the check of the file, would hold it and make the restore wait in vain.
    Leitura::concluirAbertas();
    interromperConferencia();
    const QString motivo = usarCopia(origem, atual, [&](sqlite3 *copia) {
        return substituir(atual.caminho, atual.local, copia, anterior);
    });
    if (erro)
        *erro = motivo;
    return motivo.isEmpty();
}

} // namespace Banco
