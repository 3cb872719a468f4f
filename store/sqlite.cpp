#include "banco.h"
#include "motor.h"
#include "postgres.h"
#include "sqlite.h"

#include "arquivos.h"
#include "conferencia.h"
#include "sqlitefuncoes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <vector>

using namespace Sqlite;

namespace Sqlite {

int esperaMs = 5000;

} // namespace Sqlite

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

// Why the last conectar() left no open connection ("" when it opened one).
Falha falhaDaConexao;
// Saves under way (Banco::Salvamento): conectar() leaves a passing failure to their own message.
int salvamentos = 0;
// Actions under way (Banco::Acao); whether a read in them failed after its wait, and whether that was told.
int acoes = 0;
bool acaoSemEspera = false;
bool acaoAvisada = false;
// How a failed read is told to the person (Banco::definirAviso).
std::function<void(const QString &)> aviso;
// How a damaged file found after its opening is told (Banco::definirFalhaTardia).
std::function<void(const QString &)> falhaTardia;
// Files found damaged in this run, as they were then.
QHash<QString, MarcaDoArquivo> danificados;

QSqlError erroSqlite(int codigo, const QString &texto)
{
    return QSqlError(QString(), texto, QSqlError::StatementError, QString::number(codigo));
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
        return {Banco::versaoMaisNova(), false};

    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT sal, resumo FROM senha")))
        return {Banco::descricao(q.lastError()), passageira(q.lastError())};
    if (!q.next() || q.value(1).toString() != resumoSenha(q.value(0).toString(), senha))
        return {QStringLiteral("a senha do banco de dados não confere."), false};
    return {};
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

Falha abrirCopiaDeLeitura(QSqlDatabase &db, const QString &caminho, const QString &senha);

QString textoDanificado()
{
    return descricaoSqlite(SQLITE_CORRUPT, {});
}

// A damaged page is found before a list shows part of the file as if it were whole.
Falha conferirAoAbrir(sqlite3 *sqlite, const QString &chave, Conferencia conferencia)
{
    if (conferencia == Conferencia::Depois) {
        MarcaDoArquivo marca;
        const auto antes = danificados.constFind(chave);
        if (antes != danificados.constEnd() && marcaAtual(sqlite, marca) && marca == *antes)
            return {textoDanificado(), false};
        danificados.remove(chave);
    }
    if (conferencia != Conferencia::Agora)
        return {};
    // Only the shared connection's check is remembered: the files opened here are often temporary.
    switch (conferirPaginas(sqlite, marcaLembrada(chave)).veredito) {
    case Veredito::Bom:
    case Veredito::JaConferido:
        return {};
    case Veredito::Danificado:
        return {textoDanificado(), false};
    default:
        const QSqlError erro = erroSqlite(sqlite3_extended_errcode(sqlite), QString::fromUtf8(sqlite3_errmsg(sqlite)));
        return {Banco::descricao(erro), passageira(erro)};
    }
}

Falha abrirArquivo(QSqlDatabase &db, const QString &caminho, const QString &senha, bool criarSeFaltar,
                   Escrita escrita, Conferencia conferencia)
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

    if ((falha = conferirAoAbrir(sqlite, arquivo.absoluteFilePath(), conferencia)))
        return falha;
    if (versao < Banco::VersaoEsquema) {
        // An older file that must not be written, or cannot be (a read-only file or share), is read
        // through an upgraded private copy, so that its lists still show.
        if (escrita == Escrita::Nenhuma
            || (escrita == Escrita::Normal
                && (sqlite3_db_readonly(sqlite, "main") == 1 || !pastaGravavel(arquivo.absolutePath()))))
            return abrirCopiaDeLeitura(db, caminho, senha);
        if ((falha = migrar(db, caminho, escrita == Escrita::Normal)))
            return falha;
    }
    if (escrita != Escrita::Nenhuma)
        prepararChaves(db);
    return {};
}

Falha abrirCopiaDeLeitura(QSqlDatabase &db, const QString &caminho, const QString &senha)
{
    QTemporaryFile copia(QDir::tempPath() + QStringLiteral("/lumaro-XXXXXX.mdb"));
    // Under the file's shared lock, so that no other user's save falls between the pages copied.
    const bool copiou = copia.open() && executar(db, "BEGIN") && executar(db, "SELECT count(*) FROM sqlite_master")
                        && lerBytes(handleDe(db), [&copia](QByteArrayView bloco) {
                               return copia.write(bloco.data(), bloco.size()) == bloco.size();
                           })
                        && copia.flush();
    executar(db, "ROLLBACK");
    if (!copiou)
        return {QStringLiteral("não foi possível ler o arquivo %1.").arg(QDir::toNativeSeparators(caminho)), true};
    copia.close();
    db.close();
    // The file it copies is checked, not the copy.
    Falha falha = abrirArquivo(db, copia.fileName(), senha, false, Escrita::SemCopia, Conferencia::Nunca);
    // Every save is refused as on any file that cannot be written; the connection keeps reading the
    // copy after its name is gone.
    if (!falha)
        executar(db, "PRAGMA query_only = 1", &falha);
    abriuCopiaDeLeitura = !falha;
    return falha;
}

} // namespace

namespace Sqlite {

QString descricaoSqlite(int codigo, const QString &texto)
{
    return Banco::descricao(erroSqlite(codigo, texto));
}

bool danificado(int codigo)
{
    const Banco::Erro tipo = Banco::tipoDoErro(erroSqlite(codigo, {}));
    return tipo == Banco::Erro::Danificado || tipo == Banco::Erro::NaoEhBanco;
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

// A read (or an opening) failed after its full wait: inside an action, what else it reads would only
// wait as long again for the same lock, so it reads without waiting.
void leituraFalhou(const QSqlDatabase &db)
{
    if (acoes == 0 || acaoSemEspera)
        return;
    acaoSemEspera = true;
    motorDe(db).definirEspera(db, 0);
}

bool executar(QSqlDatabase &db, const QString &sql, Falha *falha, QVariant *primeiro)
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

bool executar(QSqlDatabase &db, const char *sql, Falha *falha, QVariant *primeiro)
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

Falha abrirConexao(const QString &nome, const QString &caminho, const QString &senha, bool criarSeFaltar,
                   Escrita escrita, Conferencia conferencia)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
    const Falha falha = abrirArquivo(db, caminho, senha, criarSeFaltar, escrita, conferencia);
    if (falha)
        db.close();
    return falha;
}

} // namespace Sqlite

namespace {

class LeituraSqlite : public LeituraMotor
{
public:
    explicit LeituraSqlite(sqlite3_stmt *consulta) : m_consulta(consulta) {}
    ~LeituraSqlite() override { sqlite3_finalize(m_consulta); }

    bool proxima(QSqlError &erro) override
    {
        const int rc = sqlite3_step(m_consulta);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE) {
            sqlite3 *banco = sqlite3_db_handle(m_consulta);
            erro = erroSqlite(sqlite3_extended_errcode(banco), QString::fromUtf8(sqlite3_errmsg(banco)));
        }
        return false;
    }
    int colunas() const override { return sqlite3_column_count(m_consulta); }
    QString nome(int coluna) const override { return QString::fromUtf8(sqlite3_column_name(m_consulta, coluna)); }
    QUtf8StringView texto(int coluna) const override
    {
        const auto *texto = reinterpret_cast<const char *>(sqlite3_column_text(m_consulta, coluna));
        return texto ? QUtf8StringView(texto, sqlite3_column_bytes(m_consulta, coluna)) : QUtf8StringView();
    }
    qint64 inteiro(int coluna) const override { return sqlite3_column_int64(m_consulta, coluna); }
    QVariant valor(int coluna) const override
    {
        switch (sqlite3_column_type(m_consulta, coluna)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(m_consulta, coluna));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_consulta, coluna);
        case SQLITE_BLOB: {
            const auto *dados = static_cast<const char *>(sqlite3_column_blob(m_consulta, coluna));
            return QByteArray(dados, sqlite3_column_bytes(m_consulta, coluna));
        }
        default:
            return texto(coluna).toString();
        }
    }

private:
    sqlite3_stmt *m_consulta;
};

} // namespace

namespace {

class ComandoSqlite : public ComandoMotor
{
public:
    explicit ComandoSqlite(sqlite3_stmt *consulta) : m_consulta(consulta) {}
    ~ComandoSqlite() override { sqlite3_finalize(m_consulta); }

    void texto(int i, QByteArrayView valor) override
    {
        sqlite3_bind_text(m_consulta, i, valor.data() ? valor.data() : "", int(valor.size()), SQLITE_STATIC);
    }
    void blob(int i, QByteArrayView valor) override
    {
        sqlite3_bind_blob(m_consulta, i, valor.data() ? valor.data() : "", int(valor.size()), SQLITE_STATIC);
    }
    bool proxima(QSqlError &erro) override
    {
        const int passo = sqlite3_step(m_consulta);
        if (passo != SQLITE_ROW && passo != SQLITE_DONE)
            erro = erroDoBanco();
        return passo == SQLITE_ROW;
    }
    QUtf8StringView coluna(int i) const override
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_consulta, i));
        return t ? QUtf8StringView(t, sqlite3_column_bytes(m_consulta, i)) : QUtf8StringView();
    }
    bool executar(QSqlError &erro) override
    {
        const int passo = sqlite3_step(m_consulta);
        if (passo != SQLITE_DONE)
            erro = erroDoBanco();
        sqlite3_reset(m_consulta);
        return passo == SQLITE_DONE;
    }

private:
    QSqlError erroDoBanco() const
    {
        sqlite3 *banco = sqlite3_db_handle(m_consulta);
        return erroSqlite(sqlite3_extended_errcode(banco), QString::fromUtf8(sqlite3_errmsg(banco)));
    }

    sqlite3_stmt *m_consulta;
};

class InsercaoSqlite : public InsercaoMotor
{
public:
    InsercaoSqlite(const Motor &motor, const QSqlDatabase &db, const QString &tabela, const QStringList &colunas)
        : m_motor(motor), m_db(db),
          m_sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (?%3)")
                    .arg(tabela, colunas.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(colunas.size() - 1)))
    {
    }
    bool iniciar(QSqlError &erro) override
    {
        m_comando = m_motor.comando(m_db, m_sql, erro);
        return m_comando != nullptr;
    }
    void texto(int i, QByteArrayView valor) override { m_comando->texto(i, valor); }
    void blob(int i, QByteArrayView valor) override { m_comando->blob(i, valor); }
    bool gravar(QSqlError &erro) override { return m_comando->executar(erro); }
    bool concluir(QSqlError &) override { return true; }

private:
    const Motor &m_motor;
    QSqlDatabase m_db;
    QString m_sql;
    std::unique_ptr<ComandoMotor> m_comando;
};

class MotorSqlite : public Motor
{
public:
    std::unique_ptr<LeituraMotor> ler(const QSqlDatabase &db, const QString &sql,
                                      const QVariantList &valores) const override;
    std::unique_ptr<ComandoMotor> comando(const QSqlDatabase &db, const QString &sql, QSqlError &erro) const override
    {
        sqlite3 *sqlite = handleDe(db);
        sqlite3_stmt *consulta = nullptr;
        if (sqlite && sqlite3_prepare16_v2(sqlite, sql.utf16(), int(sql.size() * 2), &consulta, nullptr) == SQLITE_OK)
            return std::make_unique<ComandoSqlite>(consulta);
        sqlite3_finalize(consulta);
        if (sqlite)
            erro = erroSqlite(sqlite3_extended_errcode(sqlite), QString::fromUtf8(sqlite3_errmsg(sqlite)));
        return nullptr;
    }
    std::unique_ptr<InsercaoMotor> insercao(const QSqlDatabase &db, const QString &tabela,
                                            const QStringList &colunas) const override
    {
        return std::make_unique<InsercaoSqlite>(*this, db, tabela, colunas);
    }
    bool ehServidor() const override { return false; }
    QString nomeEVersao(const QSqlDatabase &) const override
    {
        return QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion());
    }
    QString inicioDaEscrita() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    bool confirmar(QSqlDatabase &db, QString &erro) const override { return executar(db, QStringLiteral("COMMIT"), erro); }
    void definirEspera(const QSqlDatabase &db, int ms) const override
    {
        if (sqlite3 *handle = handleDe(db))
            sqlite3_busy_timeout(handle, ms);
    }
    qint64 versaoDosDados(const QSqlDatabase &db) const override;
};

} // namespace

std::unique_ptr<LeituraMotor> MotorSqlite::ler(const QSqlDatabase &db, const QString &sql,
                                               const QVariantList &valores) const
{
    sqlite3 *sqlite = handleDe(db);
    sqlite3_stmt *consulta = nullptr;
    if (!sqlite || sqlite3_prepare16_v2(sqlite, sql.utf16(), int(sql.size() * 2), &consulta, nullptr) != SQLITE_OK) {
        sqlite3_finalize(consulta);
        return nullptr;
    }
    for (int i = 0; i < valores.size(); ++i) {
        const QVariant &valor = valores[i];
        if (valor.isNull()) {
            sqlite3_bind_null(consulta, i + 1);
        } else if (valor.typeId() == QMetaType::Int || valor.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(consulta, i + 1, valor.toLongLong());
        } else if (valor.typeId() == QMetaType::Double) {
            sqlite3_bind_double(consulta, i + 1, valor.toDouble());
        } else if (valor.typeId() == QMetaType::QByteArray) {
            const QByteArray dados = valor.toByteArray();
            sqlite3_bind_blob(consulta, i + 1, dados.constData(), int(dados.size()), SQLITE_TRANSIENT);
        } else {
            const QString texto = semSurrogatasSoltas(valor.toString());
            sqlite3_bind_text16(consulta, i + 1, texto.utf16(), int(texto.size() * 2), SQLITE_TRANSIENT);
        }
    }
    return std::make_unique<LeituraSqlite>(consulta);
}

qint64 MotorSqlite::versaoDosDados(const QSqlDatabase &db) const
{
    sqlite3 *sqlite = handleDe(db);
    if (!sqlite)
        return -1;
    // The question takes the file's shared lock for a moment: a writer holding it is not waited for.
    sqlite3_busy_timeout(sqlite, 0);
    qint64 versao = -1;
    sqlite3_stmt *consulta = nullptr;
    if (sqlite3_prepare_v2(sqlite, "PRAGMA data_version", -1, &consulta, nullptr) == SQLITE_OK
        && sqlite3_step(consulta) == SQLITE_ROW)
        versao = sqlite3_column_int64(consulta, 0);
    sqlite3_finalize(consulta);
    sqlite3_busy_timeout(sqlite, acaoSemEspera ? 0 : esperaMs);
    return versao;
}

const Motor &Sqlite::motor()
{
    static const MotorSqlite sqlite;
    return sqlite;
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

bool conectarNestaAcao()
{
    // This action met a lock or a failure already, and has told of it.
    return !(acoes > 0 && acaoSemEspera);
}

QString trocarConexao(const std::function<Falha(const QString &nome)> &abrir, bool *passageira)
{
    Leitura::concluirAbertas();
    encerrarConferencia();
    const QString anterior = nomeAtual;
    nomeAtual = QStringLiteral("lumaro-%1").arg(++conexoes);
    caminhoAtual.clear();
    abriuCopiaDeLeitura = false;
    const Falha falha = abrir(nomeAtual);
    falhaDaConexao = falha;
    if (!anterior.isEmpty())
        QSqlDatabase::removeDatabase(anterior);
    if (falha) {
        leituraFalhou(Conexao());
        acaoAvisada = acoes > 0;
    } else {
        motorDe(Conexao()).definirEspera(Conexao(), acaoSemEspera ? 0 : esperaMs);
    }
    *passageira = falha.passageira;
    return falha.passageira && salvamentos > 0 ? QString() : falha.texto;
}

namespace {

// The check found the shared connection's file damaged: from now on it is as if it had failed to open.
// Lists read nothing, saves are refused with the description, and the next opening of the file refuses
// it at once while it stays as it was.
void arquivoDanificado(const QString &chave, const MarcaDoArquivo &marca)
{
    danificados.insert(chave, marca);
    bool passageira = false;
    trocarConexao(
        [](const QString &nome) {
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            return Falha{textoDanificado(), false};
        },
        &passageira);
    caminhoAtual.clear();
    if (falhaTardia)
        falhaTardia(textoDanificado());
}

} // namespace

QString conectar(const Arquivo &arquivo, bool *passageira)
{
    *passageira = false;
    if (!conectarNestaAcao())
        return {};

    // The open connection serves while it reads the same file with the same password: its page cache
    // stays warm and the password is checked once. Keys another tool left empty are still filled.
    if (!caminhoAtual.isEmpty() && arquivo.caminho == caminhoAtual && arquivo.senha == senhaAtual
        && identidade(arquivo.caminho, copiaDeLeituraAtual) == identidadeAtual && Conexao().isOpen()) {
        QSqlDatabase db = Conexao();
        prepararChaves(db);
        return {};
    }

    const QString falha = trocarConexao(
        [&](const QString &nome) {
            return abrirConexao(nome, arquivo.caminho, arquivo.senha, arquivo.local, Escrita::Normal, Conferencia::Depois);
        },
        passageira);
    caminhoAtual = falhaDaConexao ? QString() : arquivo.caminho;
    senhaAtual = arquivo.senha;
    copiaDeLeituraAtual = abriuCopiaDeLeitura;
    identidadeAtual = identidade(arquivo.caminho, copiaDeLeituraAtual);
    // The file itself, also when a private copy of it is read.
    if (!falhaDaConexao) {
        const QString chave = QFileInfo(arquivo.caminho).absoluteFilePath();
        conferirDepois(chave, [chave](const Resultado &resultado) {
            if (resultado.veredito == Veredito::Danificado)
                arquivoDanificado(chave, resultado.marca);
        });
    }
    return falha;
}

void definirAviso(std::function<void(const QString &)> avisar)
{
    aviso = std::move(avisar);
}

void definirFalhaTardia(std::function<void(const QString &)> falha)
{
    falhaTardia = std::move(falha);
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
    if (!acaoSemEspera)
        motorDe(Conexao()).definirEspera(Conexao(), ms);
}

namespace {
// Refreshes under way (Banco::Atualizacao), and whether a read in them met another user's lock.
int atualizacoes = 0;
bool atualizacaoTravou = false;
} // namespace

bool mudouDesde(Marca &marca)
{
    const QSqlDatabase db = Conexao();
    const qint64 versao = db.isOpen() ? motorDe(db).versaoDosDados(db) : -1;
    const Marca agora = versao < 0 ? Marca() : Marca{conexoes, versao};
    if (agora == Marca() || agora == marca)
        return false;
    marca = agora;
    return true;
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
    // Our own check's lock would keep the commit waiting.
    interromperConferencia();
    Leitura::concluirAbertas();
    QSqlDatabase db = Conexao();
    QString motivo;
    bool ok = db.isOpen();
    if (!ok)
        motivo = falhaDaConexao ? falhaDaConexao.texto : descricao(QSqlError());
    ok = ok && executar(db, motorDe(db).inicioDaEscrita(), motivo);
    if (ok) {
        const QSet<qint64> tolerados = gruposSemChave(db);
        ok = passos(db, motivo) && preencherChaves(db, tolerados, motivo) && motorDe(db).confirmar(db, motivo);
        if (!ok)
            executar(db, "ROLLBACK");
    }
    if (erro)
        *erro = motivo;
    return ok;
}

bool escreverLote(const std::function<bool(QSqlDatabase &, QString &)> &passos, QString *erro)
{
    // A page spilled into the file before the commit takes the file's exclusive lock, which keeps
    // every other reader out until the commit. A server's readers never wait for a writer.
    constexpr qint64 MemoriaDaGravacao = 1024LL * 1024 * 1024;
    QSqlDatabase db = Conexao();
    QVariant antes;
    QVariant pagina;
    const bool mudou = db.isOpen() && !motorDe(db).ehServidor() && executar(db, "PRAGMA main.cache_spill", nullptr, &antes)
                       && executar(db, "PRAGMA main.page_size", nullptr, &pagina) && antes.toLongLong() > 0
                       && pagina.toLongLong() > 0
                       && executar(db, QStringLiteral("PRAGMA main.cache_spill = %1").arg(MemoriaDaGravacao / pagina.toLongLong()));
    const bool ok = escrever(passos, erro);
    if (mudou)
        executar(db, QStringLiteral("PRAGMA main.cache_spill = %1").arg(antes.toLongLong()));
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

bool conferirLeitura(const QSqlError &erro)
{
    if (!erro.isValid())
        return true;
    // A connection that never opened was told of by conectar().
    const Erro tipo = tipoDoErro(erro);
    if (tipo == Erro::NaoAberto || (!Postgres::doServidor(erro) && erro.nativeErrorCode().isEmpty()))
        return false;
    if (atualizacoes > 0 && tipo == Erro::Ocupado) {
        atualizacaoTravou = true;
        return false;
    }
    const bool avisar = !acaoAvisada;
    leituraFalhou(Conexao());
    acaoAvisada = acoes > 0;
    if (!avisar || !aviso)
        return false;
    // A file that opened and then reads as no database has a damaged page.
    aviso(QStringLiteral("Ocorreu o seguinte erro ao tentar ler o banco de dados: ")
          + (tipo == Erro::Danificado || tipo == Erro::NaoEhBanco ? QStringLiteral("o banco de dados está danificado.")
                                                                  : descricao(erro)));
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
        motorDe(Conexao()).definirEspera(Conexao(), esperaMs);
    acaoSemEspera = false;
    acaoAvisada = false;
}

Atualizacao::Atualizacao()
{
    ++atualizacoes;
    atualizacaoTravou = false;
    acaoSemEspera = true;
    motorDe(Conexao()).definirEspera(Conexao(), 0);
}

Atualizacao::~Atualizacao()
{
    --atualizacoes;
}

bool Atualizacao::travou() const
{
    return atualizacaoTravou;
}

void fechar()
{
    Leitura::concluirAbertas();
    encerrarConferencia();
    if (!nomeAtual.isEmpty())
        QSqlDatabase::removeDatabase(nomeAtual);
    nomeAtual.clear();
    caminhoAtual.clear();
}

} // namespace Banco
