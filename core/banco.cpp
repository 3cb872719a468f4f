#include "banco.h"

#include "arquivos.h"
#include "configuracoes.h"
#include "plataforma.h"
#include "sqlitefuncoes.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// The file the open connection reads: the same path may since name another file.
struct Identidade
{
    dev_t dispositivo = 0;
    ino_t inode = 0;
    // Only for a file read through a private copy, which must be made again when the file changes.
    off_t tamanho = 0;
    qint64 alterado = 0;
    bool operator==(const Identidade &) const = default;
};

Identidade identidade(const QString &caminho, bool comAlteracao = false)
{
    struct stat dados;
    if (::stat(QFile::encodeName(caminho).constData(), &dados) != 0)
        return {};
    if (!comAlteracao)
        return {dados.st_dev, dados.st_ino};
    return {dados.st_dev, dados.st_ino, dados.st_size, qint64(dados.st_mtim.tv_sec) * 1000000000 + dados.st_mtim.tv_nsec};
}

QString nomeAtual;
QString caminhoAtual;
QString senhaAtual;
Identidade identidadeAtual;
// The shared connection reads a private, upgraded copy of an older file that cannot be written.
bool copiaDeLeituraAtual = false;
// Set by the last opening that had to read an older file through such a copy.
bool abriuCopiaDeLeitura = false;
int conexoes = 0;
int esperaMs = 5000;
std::function<void()> passoDaRestauracao;
// Files already checked page by page in this run.
QSet<QString> conferidos;
std::vector<Leitura *> leiturasAbertas; // those that said how they finish

constexpr int IdAplicacao = 0x4C554D41; // "LUMA"

// Stock SQLite tools must read, order and check the file: the schema names no collation or function
// of ours. The dictionary order and the folded group names live in key columns that every write of
// the program fills (preencherChaves); the triggers empty a key when its source changes, also when
// another tool changes it.
const char *const TabelaAgenda =
    "CREATE TABLE %1 (\"código\" INTEGER PRIMARY KEY AUTOINCREMENT, nome TEXT NOT NULL, grupo TEXT, tipo TEXT,"
    " cpf TEXT, nascimento TEXT, pais TEXT, estado TEXT, cidade TEXT, bairro TEXT, endereco TEXT, tel TEXT,"
    " tel2 TEXT, cel TEXT, email TEXT, site TEXT, local TEXT, adicionais TEXT, ordem_nome BLOB, chave_grupo TEXT)";
const char *const ColunasAgendaV1 = "\"código\", nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro,"
                                    " endereco, tel, tel2, cel, email, site, local, adicionais";
const char *const ChavesAgenda[] = {
    // With the name in the index, a search on it reads only the rows it finds.
    "CREATE INDEX agenda_ordem ON agenda (ordem_nome, nome)",
    "CREATE INDEX agenda_grupo ON agenda (chave_grupo)",
    "CREATE TRIGGER agenda_nome_alterado AFTER UPDATE OF nome ON agenda BEGIN"
    " UPDATE agenda SET ordem_nome = NULL WHERE \"código\" = NEW.\"código\"; END",
    "CREATE TRIGGER agenda_grupo_alterado AFTER UPDATE OF grupo ON agenda BEGIN"
    " UPDATE agenda SET chave_grupo = NULL WHERE \"código\" = NEW.\"código\"; END",
};
const char *const ChavesGrupo[] = {
    "CREATE UNIQUE INDEX grupo_chave ON grupo (chave)",
    "CREATE TRIGGER grupo_nome_alterado AFTER UPDATE OF nome ON grupo BEGIN"
    " UPDATE grupo SET chave = NULL WHERE rowid = NEW.rowid; END",
};
const char *const TabelaVersaoChaves = "CREATE TABLE chaves (versao TEXT NOT NULL)";
const char *const OutrasTabelas[] = {
    "CREATE TABLE compromisso (codigo INTEGER PRIMARY KEY AUTOINCREMENT, Data TEXT, hora TEXT, Titulo TEXT,"
    " local TEXT, descricao TEXT)",
    "CREATE INDEX compromisso_data ON compromisso (Data)",
    "CREATE TABLE grupo (nome TEXT NOT NULL, chave TEXT)",
    "CREATE TABLE anotacoes (mes TEXT NOT NULL, texto TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE senha (sal TEXT NOT NULL, resumo TEXT NOT NULL)",
};

const char *const Meses[] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                             "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};

// A failure to open, and whether a retry may mend it (a lock held by another user, a passing I/O error).
struct Falha
{
    QString texto;
    bool passageira = false;
    explicit operator bool() const { return !texto.isEmpty(); }
};

// Why the last ConectarBanco left no open connection ("" when it opened one).
Falha falhaDaConexao;
// Saves under way (Banco::Salvamento): ConectarBanco leaves a passing failure to their own message.
int salvamentos = 0;
// Actions under way (Banco::Acao); whether a read in them failed after its wait, and whether that was told.
int acoes = 0;
bool acaoSemEspera = false;
bool acaoAvisada = false;

QSqlError erroSqlite(int codigo, const QString &texto)
{
    return QSqlError(QString(), texto, QSqlError::StatementError, QString::number(codigo));
}

QString descricaoSqlite(int codigo, const QString &texto)
{
    return Banco::descricao(erroSqlite(codigo, texto));
}

bool passageira(const QSqlError &erro)
{
    switch (erro.nativeErrorCode().toInt() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
        return true;
    default:
        return false;
    }
}

QString resumoSenha(const QString &sal, const QString &senha)
{
    QByteArray resumo = (sal + senha).toUtf8();
    for (int i = 0; i < 1000; ++i)
        resumo = QCryptographicHash::hash(resumo + sal.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(resumo.toHex());
}

sqlite3 *handleDe(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3 *const *>(handle.data())
               : nullptr;
}

// SQLite reads UTF-16 taking any surrogate for half of a pair, so a lone one would swallow the
// character after it: each lone surrogate is bound as U+FFFD instead.
QString semSurrogatasSoltas(const QString &texto)
{
    if (QStringView(texto).isValidUtf16())
        return texto;
    QString valido = texto;
    for (qsizetype i = 0; i < valido.size(); ++i) {
        if (valido[i].isHighSurrogate() && i + 1 < valido.size() && valido[i + 1].isLowSurrogate())
            ++i;
        else if (valido[i].isSurrogate())
            valido[i] = QChar::ReplacementCharacter;
    }
    return valido;
}

// A read (or an opening) failed after its full wait: inside an action, what else it reads would only
// wait as long again for the same lock, so it reads without waiting.
void leituraFalhou(const QSqlDatabase &db)
{
    if (acoes == 0 || acaoSemEspera)
        return;
    acaoSemEspera = true;
    if (sqlite3 *handle = handleDe(db))
        sqlite3_busy_timeout(handle, 0);
}

bool executar(QSqlDatabase &db, const QString &sql, Falha *falha = nullptr, QVariant *primeiro = nullptr)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (falha)
            *falha = {Banco::descricao(q.lastError()), passageira(q.lastError())};
        return false;
    }
    if (primeiro)
        *primeiro = q.next() ? q.value(0) : QVariant();
    return true;
}

bool executar(QSqlDatabase &db, const char *sql, Falha *falha = nullptr, QVariant *primeiro = nullptr)
{
    return executar(db, QString::fromUtf8(sql), falha, primeiro);
}

bool executar(QSqlDatabase &db, const QString &sql, QString &erro)
{
    Falha falha;
    if (executar(db, sql, &falha))
        return true;
    erro = falha.texto;
    return false;
}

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

    if (!lerPendentes("SELECT rowid, nome FROM grupo WHERE chave IS NULL"))
        return falhar(ler);
    // The groups that were waiting come first: a new group that repeats one of them is the one refused.
    std::stable_partition(pendentes.begin(), pendentes.end(),
                          [&](const QPair<qint64, QString> &grupo) { return gruposTolerados.contains(grupo.first); });
    gravar.prepare(QStringLiteral("UPDATE grupo SET chave = ? WHERE rowid = ?"));
    for (const auto &[linha, nome] : pendentes) {
        gravar.addBindValue(Banco::chaveGrupo(nome));
        gravar.addBindValue(linha);
        if (!gravar.exec()
            && !(gruposTolerados.contains(linha)
                 && (gravar.lastError().nativeErrorCode().toInt() & 0xFF) == SQLITE_CONSTRAINT))
            return falhar(gravar);
    }
    return true;
}

QSet<qint64> gruposSemChave(QSqlDatabase &db)
{
    QSet<qint64> linhas;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT rowid FROM grupo WHERE chave IS NULL")))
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

Falha criarEsquema(QSqlDatabase &db, const QString &senha)
{
    Falha falha;
    if (!executar(db, "BEGIN IMMEDIATE", &falha))
        return falha;
    // Another program may have created it while we waited for the lock.
    QVariant id;
    if (executar(db, "PRAGMA application_id", &falha, &id) && id.toInt() == IdAplicacao) {
        executar(db, "COMMIT");
        return {};
    }
    bool ok = !falha;
    ok = ok && executar(db, QString::fromUtf8(TabelaAgenda).arg(QStringLiteral("agenda")), &falha);
    for (const char *sql : OutrasTabelas)
        ok = ok && executar(db, sql, &falha);
    for (const char *sql : ChavesAgenda)
        ok = ok && executar(db, sql, &falha);
    for (const char *sql : ChavesGrupo)
        ok = ok && executar(db, sql, &falha);
    ok = ok && executar(db, TabelaVersaoChaves, &falha);
    for (const char *mes : Meses)
        ok = ok && executar(db, QStringLiteral("INSERT INTO anotacoes (mes, texto) VALUES ('%1', '')")
                                    .arg(QString::fromUtf8(mes)), &falha);
    if (ok) {
        QSqlQuery q(db);
        const QString sal = QString::number(QRandomGenerator::system()->generate64(), 16);
        q.prepare(QStringLiteral("INSERT INTO senha (sal, resumo) VALUES (?, ?)"));
        q.addBindValue(sal);
        q.addBindValue(resumoSenha(sal, senha));
        ok = q.exec();
        if (!ok)
            falha = {Banco::descricao(q.lastError()), passageira(q.lastError())};
    }
    ok = ok && gravarVersaoChaves(db, falha.texto)
         && executar(db, QStringLiteral("PRAGMA application_id = %1").arg(IdAplicacao), &falha)
         && executar(db, QStringLiteral("PRAGMA user_version = %1").arg(Banco::VersaoEsquema), &falha)
         && executar(db, "COMMIT", &falha);
    if (!ok)
        executar(db, "ROLLBACK");
    return ok ? Falha() : falha;
}

QString naoEhDoLumaro()
{
    return QStringLiteral("o arquivo não é um banco de dados do Lumaro.");
}

// Looks at the file's header without SQLite, so that nothing is written to a file that is not ours
// (SQLite itself may switch a journal mode or roll a journal back on first use).
Falha conferirCabecalho(const QString &caminho, bool vazioServe)
{
    QFile arquivo;
    const Arquivos::Abertura abertura = Arquivos::abrirComum(arquivo, caminho, std::numeric_limits<qint64>::max());
    if (abertura == Arquivos::Abertura::NaoEncontrado && vazioServe)
        return {};
    if (abertura == Arquivos::Abertura::NaoComum)
        return {QStringLiteral("%1 não é um arquivo.").arg(QDir::toNativeSeparators(caminho)), false};
    if (abertura != Arquivos::Abertura::Aberto)
        return {QStringLiteral("não foi possível ler o arquivo %1.").arg(QDir::toNativeSeparators(caminho)), false};
    const QByteArray cabecalho = arquivo.read(100);
    if (cabecalho.isEmpty() && arquivo.atEnd())
        return vazioServe ? Falha() : Falha{naoEhDoLumaro(), false};
    if (cabecalho.size() < 100 || !cabecalho.startsWith(QByteArray("SQLite format 3", 16)))
        return {QStringLiteral("o arquivo não é um banco de dados."), false};
    if (qFromBigEndian<qint32>(cabecalho.constData() + 68) != IdAplicacao)
        return {naoEhDoLumaro(), false};
    return {};
}

Falha conferir(QSqlDatabase &db, const QString &senha, int *versao)
{
    Falha falha;
    QVariant valor;
    if (!executar(db, "PRAGMA application_id", &falha, &valor))
        return falha;
    if (valor.toInt() != IdAplicacao)
        return {naoEhDoLumaro(), false};
    if (!executar(db, "PRAGMA user_version", &falha, &valor))
        return falha;
    *versao = valor.toInt();
    if (*versao > Banco::VersaoEsquema)
        return {QStringLiteral("o banco de dados foi criado por uma versão mais nova do Lumaro."), false};

    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT sal, resumo FROM senha")))
        return {Banco::descricao(q.lastError()), passageira(q.lastError())};
    if (!q.next() || q.value(1).toString() != resumoSenha(q.value(0).toString(), senha))
        return {QStringLiteral("a senha do banco de dados não confere."), false};
    return {};
}

// A name that no file holds: `inicio` + `fim`, numbered before `fim` when taken.
QString nomeLivre(const QString &inicio, const QString &fim = {})
{
    QString nome = inicio + fim;
    for (int i = 2; QFileInfo::exists(nome); ++i)
        nome = inicio + QStringLiteral("-%1").arg(i) + fim;
    return nome;
}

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

// Whether a new file can be made in `pasta`: a read-only share refuses it whatever the modes say.
bool pastaGravavel(const QString &pasta)
{
    QByteArray modelo = QFile::encodeName(pasta + QStringLiteral("/.lumaro-XXXXXX"));
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(modelo.constData());
    return true;
}

// The file's bytes as they were before an upgrade from `versao`: "dados.mdb.v1" beside it. A copy
// left there by an upgrade that was cut short serves again when it holds the same bytes; `nova` tells
// whether this call made the copy.
QString guardarAntesDeMigrar(QSqlDatabase &db, const QString &caminho, int versao, bool *nova)
{
    sqlite3 *banco = handleDe(db);
    const QString inicio = caminho + QStringLiteral(".v%1").arg(versao);
    QString nome = inicio;
    for (int i = 2; QFileInfo::exists(nome); ++i) {
        if (mesmosBytes(banco, nome)) {
            *nova = false;
            return nome;
        }
        nome = inicio + QStringLiteral("-%1").arg(i);
    }
    *nova = true;
    return guardarBytes(banco, caminho, nome) ? nome : QString();
}

// Version 1 named our collations in the file; its tables are rebuilt without them.
QStringList passosVersao2()
{
    const QString colunas = QString::fromUtf8(ColunasAgendaV1);
    QStringList passos = {
        QString::fromUtf8(TabelaAgenda).arg(QStringLiteral("agenda_nova")),
        QStringLiteral("INSERT INTO agenda_nova (%1) SELECT %1 FROM agenda").arg(colunas),
        // Keys of removed contacts are not given out again.
        QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'agenda_nova'"),
        QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT 'agenda_nova', seq FROM sqlite_sequence"
                       " WHERE name = 'agenda'"),
        QStringLiteral("DROP TABLE agenda"),
        QStringLiteral("ALTER TABLE agenda_nova RENAME TO agenda"),
        QStringLiteral("DROP INDEX IF EXISTS grupo_nome"),
        QStringLiteral("ALTER TABLE grupo ADD COLUMN chave TEXT"),
        QString::fromUtf8(TabelaVersaoChaves),
    };
    for (const char *sql : ChavesAgenda)
        passos << QString::fromUtf8(sql);
    for (const char *sql : ChavesGrupo)
        passos << QString::fromUtf8(sql);
    return passos;
}

// The upgrades, each from the version before it; a file of any older version runs every later one.
// Version 0 is a file of ours from before the version was set: it has the tables of version 1.
struct Migracao
{
    int versao;
    QStringList (*passos)();
};
const Migracao Migracoes[] = {
    {1, [] { return QStringList(); }},
    {2, passosVersao2},
};
static_assert(std::size(Migracoes) == Banco::VersaoEsquema);

// Upgrades the file in one transaction, after a copy of it is kept beside it.
Falha migrar(QSqlDatabase &db, const QString &caminho, bool guardarCopia)
{
    Falha falha;
    if (!executar(db, "BEGIN IMMEDIATE", &falha))
        return falha;
    QVariant valor;
    if (!executar(db, "PRAGMA user_version", &falha, &valor)) {
        executar(db, "ROLLBACK");
        return falha;
    }
    const int versao = valor.toInt();
    if (versao >= Banco::VersaoEsquema) { // another program upgraded it while we waited
        executar(db, "COMMIT");
        return {};
    }
    // The write lock is ours, so the file holds exactly what was committed.
    bool copiaNova = false;
    const QString copia = guardarCopia ? guardarAntesDeMigrar(db, caminho, versao, &copiaNova) : QString();
    if (guardarCopia && copia.isEmpty()) {
        executar(db, "ROLLBACK");
        return {QStringLiteral("não foi possível guardar uma cópia do banco de dados antes de atualizá-lo."), false};
    }
    bool ok = true;
    for (const Migracao &migracao : Migracoes)
        if (migracao.versao > versao)
            for (const QString &sql : migracao.passos())
                ok = ok && executar(db, sql, &falha);
    // Groups were unique without regard to case already; any that now fold alike keep no key.
    QSet<qint64> todos;
    if (ok)
        todos = gruposSemChave(db);
    ok = ok && preencherChaves(db, todos, falha.texto) && gravarVersaoChaves(db, falha.texto)
         && executar(db, QStringLiteral("PRAGMA user_version = %1").arg(Banco::VersaoEsquema), &falha)
         && executar(db, "COMMIT", &falha);
    if (ok)
        return {};
    executar(db, "ROLLBACK");
    // The file is as it was: the next opening tries again and keeps its own copy.
    if (copiaNova)
        QFile::remove(copia);
    if (!falha.passageira)
        falha.texto = QStringLiteral("não foi possível atualizar o banco de dados para esta versão do Lumaro; o arquivo"
                                     " não foi alterado.");
    return falha;
}

// Rebuilds every key when another collator wrote them, and fills the keys that rows written by
// other tools lack. Nothing here stops the opening: a file that cannot be written (read-only, busy)
// keeps its keys until a later opening or the next save.
void prepararChaves(QSqlDatabase &db)
{
    QVariant versao;
    QVariant faltam;
    if (!executar(db, "SELECT versao FROM chaves", nullptr, &versao)
        || !executar(db, "SELECT EXISTS (SELECT 1 FROM agenda WHERE ordem_nome IS NULL)"
                         " OR EXISTS (SELECT 1 FROM agenda WHERE chave_grupo IS NULL)"
                         " OR EXISTS (SELECT 1 FROM grupo WHERE chave IS NULL)",
                     nullptr, &faltam)) {
        // Said by the action's next read, if that fails too.
        leituraFalhou(db);
        return;
    }
    const bool reconstruir = Banco::chavesAntigas(versao.toString());
    if (!reconstruir && !faltam.toBool())
        return;
    // A list still reading the rows ends on the rows it began with.
    Leitura::concluirAbertas();
    // Only a rebuild is worth waiting for the lock; missing keys are filled by the next save anyway.
    if (!reconstruir)
        sqlite3_busy_timeout(handleDe(db), 0);
    if (executar(db, "BEGIN IMMEDIATE")) {
        QString erro;
        bool ok = !reconstruir
                  || (executar(db, "UPDATE agenda SET ordem_nome = NULL, chave_grupo = NULL")
                      && executar(db, "UPDATE grupo SET chave = NULL") && gravarVersaoChaves(db, erro));
        ok = ok && preencherChaves(db, gruposSemChave(db), erro) && executar(db, "COMMIT");
        if (!ok)
            executar(db, "ROLLBACK");
    }
    sqlite3_busy_timeout(handleDe(db), esperaMs);
}

Falha abrirCopiaDeLeitura(QSqlDatabase &db, const QString &caminho, const QString &senha);

Falha abrirArquivo(QSqlDatabase &db, const QString &caminho, const QString &senha, bool criarSeFaltar,
                   bool guardarCopia)
{
    const QFileInfo arquivo(caminho);
    if (criarSeFaltar)
        QDir().mkpath(arquivo.absolutePath());
    else if (!arquivo.exists())
        return {QStringLiteral("o arquivo %1 não foi encontrado.").arg(QDir::toNativeSeparators(caminho)), false};
    if (arquivo.exists() && !arquivo.isFile())
        return {QStringLiteral("%1 não é um arquivo.").arg(QDir::toNativeSeparators(caminho)), false};
    if (Falha falha = conferirCabecalho(caminho, criarSeFaltar))
        return falha;

    // "mode=rw" keeps SQLite from creating a file that vanished after the checks above; a file that
    // cannot be written opens read-only, so that lists still load.
    QUrl url = QUrl::fromLocalFile(arquivo.absoluteFilePath());
    url.setQuery(criarSeFaltar ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(esperaMs));
    if (!db.open())
        return {QStringLiteral("não foi possível abrir o arquivo %1: %2")
                    .arg(QDir::toNativeSeparators(caminho), Banco::descricao(db.lastError())),
                passageira(db.lastError())};

    sqlite3 *sqlite = handleDe(db);
    if (!sqlite || Banco::registrarColacoes(sqlite) != SQLITE_OK || Banco::registrarLike(sqlite) != SQLITE_OK)
        return {QStringLiteral("não foi possível preparar a conexão com o banco de dados."), false};

    Falha falha;
    QVariant valor;
    // A rollback journal, since WAL needs shared memory that a network folder lacks.
    if (!executar(db, "PRAGMA journal_mode=DELETE", &falha, &valor))
        return falha;
    if (valor.toString().compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0)
        return {QStringLiteral("o banco de dados não aceitou o modo de diário."), false};
    // The local file is read through mapped memory, without a read() per page, with a larger cache
    // for what is written. Never a network share: a mapped page that fails to arrive ends the program.
    if (criarSeFaltar) {
        executar(db, "PRAGMA mmap_size = 1073741824");
        executar(db, "PRAGMA cache_size = -65536");
    }

    if (criarSeFaltar) {
        if (!executar(db, "SELECT count(*) FROM sqlite_master", &falha, &valor))
            return falha;
        if (valor.toInt() == 0)
            if ((falha = criarEsquema(db, senha)))
                return falha;
    }
    int versao = 0;
    if ((falha = conferir(db, senha, &versao)))
        return falha;

    // A damaged page is found once per run, not in the middle of a list.
    const QString chave = arquivo.absoluteFilePath();
    if (!conferidos.contains(chave)) {
        if (!executar(db, "PRAGMA quick_check", &falha, &valor))
            return falha;
        if (valor.toString() != QLatin1String("ok"))
            return {QStringLiteral("o banco de dados está danificado."), false};
        conferidos.insert(chave);
    }
    if (versao < Banco::VersaoEsquema) {
        // An older file that cannot be written (a read-only file or share) is read through an upgraded
        // private copy, so that its lists still show.
        if (guardarCopia && (sqlite3_db_readonly(sqlite, "main") == 1 || !pastaGravavel(arquivo.absolutePath())))
            return abrirCopiaDeLeitura(db, caminho, senha);
        if ((falha = migrar(db, caminho, guardarCopia)))
            return falha;
    }
    prepararChaves(db);
    return {};
}

Falha abrirCopiaDeLeitura(QSqlDatabase &db, const QString &caminho, const QString &senha)
{
    QTemporaryFile copia(QDir::tempPath() + QStringLiteral("/lumaro-XXXXXX.mdb"));
    if (!copia.open() || !lerBytes(handleDe(db), [&copia](QByteArrayView bloco) {
            return copia.write(bloco.data(), bloco.size()) == bloco.size();
        }) || !copia.flush())
        return {QStringLiteral("não foi possível ler o arquivo %1.").arg(QDir::toNativeSeparators(caminho)), true};
    copia.close();
    db.close();
    // Checked page by page already, as the file it copies.
    conferidos.insert(QFileInfo(copia.fileName()).absoluteFilePath());
    Falha falha = abrirArquivo(db, copia.fileName(), senha, false, false);
    // Every save is refused as on any file that cannot be written; the connection keeps reading the
    // copy after its name is gone.
    if (!falha)
        executar(db, "PRAGMA query_only = 1", &falha);
    abriuCopiaDeLeitura = !falha;
    return falha;
}

Falha abrirConexao(const QString &nome, const QString &caminho, const QString &senha, bool criarSeFaltar,
                   bool guardarCopia = true)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
    const Falha falha = abrirArquivo(db, caminho, senha, criarSeFaltar, guardarCopia);
    if (falha)
        db.close();
    return falha;
}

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
    if (erro.isEmpty() && std::rename(QFile::encodeName(parcial).constData(), QFile::encodeName(destino).constData()) != 0)
        erro = QStringLiteral("não foi possível gravar o arquivo %1.").arg(QDir::toNativeSeparators(destino));
    if (!erro.isEmpty())
        QFile::remove(parcial);
    return erro;
}

// The file the settings name: the local one or the network path.
QString caminhoConfigurado(bool *local)
{
    const QString redeLocal = Configuracoes::ler(Configuracoes::RedeLocal, Configuracoes::SemRede);
    *local = redeLocal == Configuracoes::SemRede;
    return *local ? Banco::caminhoLocal() : redeLocal;
}

bool danificado(int codigo)
{
    return (codigo & 0xFF) == SQLITE_CORRUPT || (codigo & 0xFF) == SQLITE_NOTADB;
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

} // namespace

Leitura::Leitura(const QSqlDatabase &db, const QString &sql, const QVariantList &valores)
{
    sqlite3 *sqlite = handleDe(db);
    if (!sqlite)
        return;
    if (sqlite3_prepare16_v2(sqlite, sql.utf16(), int(sql.size() * 2), &m_consulta, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_consulta);
        m_consulta = nullptr;
        return;
    }
    for (int i = 0; i < valores.size(); ++i) {
        const QVariant &valor = valores[i];
        if (valor.isNull()) {
            sqlite3_bind_null(m_consulta, i + 1);
        } else if (valor.typeId() == QMetaType::Int || valor.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(m_consulta, i + 1, valor.toLongLong());
        } else {
            const QString texto = semSurrogatasSoltas(valor.toString());
            sqlite3_bind_text16(m_consulta, i + 1, texto.utf16(), int(texto.size() * 2), SQLITE_TRANSIENT);
        }
    }
}

Leitura::~Leitura()
{
    if (m_concluir)
        std::erase(leiturasAbertas, this);
    sqlite3_finalize(m_consulta);
}

void Leitura::aoFechar(std::function<void()> concluir)
{
    if (!m_concluir)
        leiturasAbertas.push_back(this);
    m_concluir = std::move(concluir);
}

void Leitura::concluirAbertas()
{
    // Finishing a read destroys it, which takes it off the list.
    while (!leiturasAbertas.empty()) {
        Leitura *leitura = leiturasAbertas.back();
        std::function<void()> concluir = std::move(leitura->m_concluir);
        leiturasAbertas.pop_back();
        leitura->m_concluir = nullptr;
        concluir();
    }
}

bool Leitura::proxima()
{
    if (!m_consulta || m_falhou)
        return false;
    const int rc = sqlite3_step(m_consulta);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_falhou = true;
        sqlite3 *banco = sqlite3_db_handle(m_consulta);
        Banco::conferirLeitura(erroSqlite(sqlite3_extended_errcode(banco), QString::fromUtf8(sqlite3_errmsg(banco))));
    }
    return false;
}

int Leitura::coluna(QStringView nome) const
{
    const int colunas = m_consulta ? sqlite3_column_count(m_consulta) : 0;
    for (int i = 0; i < colunas; ++i)
        if (QString::fromUtf8(sqlite3_column_name(m_consulta, i)).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QUtf8StringView Leitura::texto(int coluna) const
{
    if (!m_consulta || coluna < 0)
        return {};
    const auto *texto = reinterpret_cast<const char *>(sqlite3_column_text(m_consulta, coluna));
    return texto ? QUtf8StringView(texto, sqlite3_column_bytes(m_consulta, coluna)) : QUtf8StringView();
}

qint64 Leitura::inteiro(int coluna) const
{
    return m_consulta && coluna >= 0 ? sqlite3_column_int64(m_consulta, coluna) : 0;
}

void ConectarBanco()
{
    // This action met a lock or a failure already, and has told of it.
    if (acoes > 0 && acaoSemEspera)
        return;
    bool local = false;
    const QString caminho = caminhoConfigurado(&local);
    const QString senha = Configuracoes::ler(Configuracoes::SenhaBanco, Configuracoes::SenhaPadrao);

    // The open connection serves while it reads the same file with the same password: its page cache
    // stays warm and the password is checked once. Keys another tool left empty are still filled.
    if (!caminhoAtual.isEmpty() && caminho == caminhoAtual && senha == senhaAtual
        && identidade(caminho, copiaDeLeituraAtual) == identidadeAtual && Conexao().isOpen()) {
        QSqlDatabase db = Conexao();
        prepararChaves(db);
        return;
    }

    Leitura::concluirAbertas();
    const QString anterior = nomeAtual;
    nomeAtual = QStringLiteral("lumaro-%1").arg(++conexoes);
    abriuCopiaDeLeitura = false;
    const Falha falha = abrirConexao(nomeAtual, caminho, senha, local);
    falhaDaConexao = falha;
    caminhoAtual = falha ? QString() : caminho;
    senhaAtual = senha;
    copiaDeLeituraAtual = abriuCopiaDeLeitura;
    identidadeAtual = identidade(caminho, copiaDeLeituraAtual);

    if (!anterior.isEmpty())
        QSqlDatabase::removeDatabase(anterior);
    if (falha) {
        leituraFalhou(Conexao());
        acaoAvisada = acoes > 0;
    }

    const QString texto = QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ") + falha.texto;
    if (falha.passageira) {
        // A lock or a network hiccup passes: the next save must still go to this file.
        if (salvamentos == 0)
            Plataforma::atual().mensagem(QApplication::activeWindow(), texto, QStringLiteral("Erro"),
                                         QMessageBox::Critical, QMessageBox::Ok);
    } else if (falha) {
        Plataforma::atual().mensagem(QApplication::activeWindow(),
                                     texto + QStringLiteral(" o banco de dados foi definido como local, reinicie o software."),
                                     QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
        Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("0"));
        Configuracoes::gravar(Configuracoes::RedeLocal, Configuracoes::SemRede);
    }
}

QSqlDatabase Conexao()
{
    return QSqlDatabase::database(nomeAtual.isEmpty() ? QStringLiteral("lumaro-0") : nomeAtual, false);
}

namespace Banco {

QString caminhoLocal()
{
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return pasta + QStringLiteral("/dados.mdb");
}

QString abrir(const QString &nome, const QString &caminho, const QString &senha, bool criarSeFaltar,
              bool *passageira)
{
    const Falha falha = abrirConexao(nome, caminho, senha, criarSeFaltar);
    if (passageira)
        *passageira = falha.passageira;
    return falha.texto;
}

void definirEspera(int ms)
{
    esperaMs = ms;
    if (sqlite3 *handle = acaoSemEspera ? nullptr : handleDe(Conexao()))
        sqlite3_busy_timeout(handle, ms);
}

void definirPassoDaRestauracao(std::function<void()> passo)
{
    passoDaRestauracao = std::move(passo);
}

Salvamento::Salvamento()
{
    ++salvamentos;
}

Salvamento::~Salvamento()
{
    --salvamentos;
}

bool escrever(const std::function<bool(QSqlDatabase &, QString &)> &passos, QString *erro)
{
    Leitura::concluirAbertas();
    QSqlDatabase db = Conexao();
    QString motivo;
    bool ok = db.isOpen();
    if (!ok)
        motivo = falhaDaConexao ? falhaDaConexao.texto : descricao(QSqlError());
    ok = ok && executar(db, QStringLiteral("BEGIN IMMEDIATE"), motivo);
    if (ok) {
        const QSet<qint64> tolerados = gruposSemChave(db);
        ok = passos(db, motivo) && preencherChaves(db, tolerados, motivo)
             && executar(db, QStringLiteral("COMMIT"), motivo);
        if (!ok)
            executar(db, "ROLLBACK");
    }
    if (erro)
        *erro = motivo;
    return ok;
}

bool gravar(const QString &sql, const QVariantList &valores, QString *erro, int *linhas)
{
    return escrever(
        [&](QSqlDatabase &db, QString &motivo) {
            QSqlQuery q(db);
            q.prepare(sql);
            // A text the person left empty is stored as empty text, never as NULL.
            for (const QVariant &valor : valores)
                q.addBindValue(valor.typeId() != QMetaType::QString ? valor
                               : valor.toString().isNull()          ? QVariant(QStringLiteral(""))
                                                                    : QVariant(semSurrogatasSoltas(valor.toString())));
            if (!q.exec()) {
                motivo = descricao(q.lastError());
                return false;
            }
            if (linhas)
                *linhas = q.numRowsAffected();
            return true;
        },
        erro);
}

bool copiarPara(const QString &destino, QString *erro)
{
    sqlite3 *origem = handleDe(Conexao());
    const QString motivo = origem ? copiarParaArquivo(origem, destino) : descricao(QSqlError());
    if (erro)
        *erro = motivo;
    return motivo.isEmpty();
}

QString copiaAnterior(const QDateTime &agora)
{
    bool local = false;
    const QFileInfo atual(caminhoConfigurado(&local));
    return nomeLivre(atual.absolutePath() + u'/' + atual.completeBaseName()
                         + agora.toString(QStringLiteral("-yyyy-MM-dd-HHmmss")),
                     QStringLiteral(".") + atual.suffix());
}

namespace {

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

// Opens a copy of the chosen file beside the current one (checked, and migrated when older: the chosen
// file itself stays untouched), runs `depois` on it and drops it. The current file need not open.
QString usarCopia(const QString &origem, const std::function<QString(const QString &, bool, sqlite3 *)> &depois)
{
    // Far beyond any agenda, yet a sane bound for a file that is copied whole.
    constexpr qint64 MaiorBanco = qint64(64) << 30;
    bool local = false;
    const QString caminho = caminhoConfigurado(&local);
    const QString nome = QStringLiteral("lumaro-restauracao");
    const QString temporario = caminho + QStringLiteral(".restauracao");
    const QString diarioTemporario = temporario + QStringLiteral("-journal");
    if (local)
        QDir().mkpath(QFileInfo(caminho).absolutePath());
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
        const QString senha = Configuracoes::ler(Configuracoes::SenhaBanco, Configuracoes::SenhaPadrao);
        conferidos.remove(QFileInfo(temporario).absoluteFilePath());
        motivo = abrirConexao(nome, temporario, senha, false, false).texto;
        sqlite3 *copia = handleDe(QSqlDatabase::database(nome, false));
        if (motivo.isEmpty())
            motivo = integridade(copia);
        if (!motivo.isEmpty())
            motivo = daCopia(motivo);
        else
            motivo = depois(caminho, local, copia);
    }
    QSqlDatabase::removeDatabase(nome);
    QFile::remove(temporario);
    QFile::remove(diarioTemporario);
    return motivo;
}

} // namespace

QString conferirCopia(const QString &origem)
{
    return usarCopia(origem, [](const QString &, bool, sqlite3 *) { return QString(); });
}

bool restaurar(const QString &origem, const QString &anterior, QString *erro)
{
    // A list still reading would hold the file and make the restore wait for it in vain.
    Leitura::concluirAbertas();
    const QString motivo = usarCopia(origem, [&](const QString &caminho, bool local, sqlite3 *copia) {
        return substituir(caminho, local, copia, anterior);
    });
    if (erro)
        *erro = motivo;
    return motivo.isEmpty();
}

QString descricao(const QSqlError &erro)
{
    if (erro.nativeErrorCode().isEmpty() && erro.type() != QSqlError::StatementError)
        return QStringLiteral("o banco de dados não está aberto.");
    const QString texto = erro.databaseText();
    const int codigo = erro.nativeErrorCode().toInt();
    switch (codigo & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("o banco de dados está em uso por outro usuário; tente novamente.");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("já existe um registro com este valor.");
    case SQLITE_NOTADB:
        return QStringLiteral("o arquivo não é um banco de dados.");
    case SQLITE_CORRUPT:
        return QStringLiteral("o banco de dados está danificado.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("não há permissão para gravar no banco de dados.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("o arquivo do banco de dados não pôde ser aberto (a pasta falta ou não há permissão).");
    case SQLITE_FULL:
        return QStringLiteral("o disco está cheio.");
    case SQLITE_IOERR:
        return QStringLiteral("falha de leitura ou gravação no arquivo do banco de dados.");
    case SQLITE_NOMEM:
        return QStringLiteral("não há memória suficiente.");
    default:
        // SQLite's own words, in English, only for what has no description above.
        return texto.isEmpty() ? erro.text() : texto;
    }
}

bool conferirLeitura(const QSqlError &erro)
{
    if (!erro.isValid())
        return true;
    if (erro.nativeErrorCode().isEmpty())
        return false;
    const bool avisar = !acaoAvisada;
    leituraFalhou(Conexao());
    acaoAvisada = acoes > 0;
    if (!avisar)
        return false;
    // A file that opened and then reads as no database has a damaged page.
    Plataforma::atual().mensagem(QApplication::activeWindow(),
                                 QStringLiteral("Ocorreu o seguinte erro ao tentar ler o banco de dados: ")
                                     + (danificado(erro.nativeErrorCode().toInt())
                                            ? QStringLiteral("o banco de dados está danificado.")
                                            : descricao(erro)),
                                 QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
    return false;
}

Acao::Acao()
{
    ++acoes;
}

Acao::~Acao()
{
    if (--acoes > 0)
        return;
    if (acaoSemEspera)
        if (sqlite3 *handle = handleDe(Conexao()))
            sqlite3_busy_timeout(handle, esperaMs);
    acaoSemEspera = false;
    acaoAvisada = false;
}

void fechar()
{
    Leitura::concluirAbertas();
    if (!nomeAtual.isEmpty())
        QSqlDatabase::removeDatabase(nomeAtual);
    nomeAtual.clear();
    caminhoAtual.clear();
}

} // namespace Banco
