#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <QStringView>
#include <QUtf8StringView>
#include <QVariantList>

#include <functional>
#include <memory>

class ComandoMotor;
class InsercaoMotor;
class LeituraMotor;

// Reads a query forward only, straight from the engine on a connection of ours: a list of 100 000
// rows then costs no QVariant per cell. Values are bound, never spliced into the SQL.
class Leitura
{
public:
    Leitura(const QSqlDatabase &db, const QString &sql, const QVariantList &valores = {});
    ~Leitura();
    Leitura(const Leitura &) = delete;
    Leitura &operator=(const Leitura &) = delete;

    // False when the connection is not open or the statement failed to prepare.
    bool valida() const { return m_motor != nullptr; }
    // False at the end, and when a row cannot be read (a damaged page, an I/O error): that failure
    // is told to the person once, and falhou() turns true.
    bool proxima();
    bool falhou() const { return m_falhou; }
    // The index of a column by name, without regard to case; -1 when the query has none.
    int coluna(QStringView nome) const;
    // The text of a column of the current row, valid until the next row; "" for NULL or a bad index.
    QUtf8StringView texto(int coluna) const;
    qint64 inteiro(int coluna) const;
    // The value of a column as it binds back into another statement on the same connection, with its
    // type (a BLOB stays a QByteArray on a file); null for NULL.
    QVariant valor(int coluna) const;

    // A read left open across the event loop says what finishes it; that runs before the connection
    // is dropped or written to, so the read ends on the rows it began with.
    void aoFechar(std::function<void()> concluir);
    // Finishes every read that said how.
    static void concluirAbertas();

private:
    std::unique_ptr<LeituraMotor> m_motor;
    bool m_falhou = false;
    std::function<void()> m_concluir;
};

// The shared connection as the last conectar() left it (not open before the first call).
QSqlDatabase Conexao();

namespace Banco {

inline constexpr int VersaoEsquema = 6;

// The local database file, created with its tables on first use.
QString caminhoLocal();

// A database file to use: its path, whether it is the local one (created on first use), its password.
struct Arquivo
{
    QString caminho;
    bool local = false;
    QString senha;
};

// A PostgreSQL server to use: where it answers, the database on it, the role and its password, and how
// the connection is secured (a libpq sslmode; `arquivoCa` names the authority for verify-ca/verify-full).
struct Servidor
{
    QString endereco;
    int porta = 5432;
    QString banco;
    QString usuario;
    QString senha;
    QString modoTls = QStringLiteral("prefer");
    QString arquivoCa;
    // The password of the database file that keeps the agenda as it was before an upgrade of the
    // server's schema, as a backup's: the agenda's own password, so that a restore takes it back.
    QString senhaDasCopias;
    bool operator==(const Servidor &) const = default;
};

// "" when a connection to `servidor` opens and its database holds the agenda or nothing yet; else the
// description of what is wrong, in Portuguese. Nothing is written to the server.
QString testarServidor(const Servidor &servidor);

// Opens `arquivo` in the shared connection; the open connection serves again while it reads the same
// file with the same password, and keys another tool left empty are still filled. Returns "" or the
// description of a failure to tell the person, with `passageira` as in abrir(). Nothing is told within
// an action that met a failure already, nor of a passing failure while a save is under way (its own
// message says it): "" comes back then.
QString conectar(const Arquivo &arquivo, bool *passageira);
// The same for a database server: the open connection serves while it speaks to the same server as the
// same role, and one the server dropped (a restart, a network failure) is opened anew.
QString conectar(const Servidor &servidor, bool *passageira);

// One stretch of rows in a list's order, served by one range of an index: its condition and values.
struct Trecho
{
    QString condicao;
    QVariantList valores;
};
// The stretches that hold, one after the other in the order of `colunas` (one or two columns, the last
// one unique and never NULL), the rows from `chave` on, `chave`'s own row included or not. A NULL in
// the first column comes where the engine of the shared connection puts it, which differs between a
// file and a server.
QList<Trecho> aPartirDe(const QStringList &colunas, const QVariantList &chave, bool incluida);

// The engine of the shared connection with its version ("SQLite 3.40.1", "PostgreSQL 15.18"); "" while
// it is not open.
QString motorDaConexao();

// What a failed read tells the person: `aviso` receives the whole message.
void definirAviso(std::function<void(const QString &texto)> aviso);

// Opens `caminho` on the connection named `nome`; returns "" or a description of the failure in
// Portuguese. Only the local file is created when missing. A file that is not ours is not changed.
// `passageira` tells whether a retry may mend the failure (another user holds the file, an I/O error).
// An older file is upgraded in place, after a copy of it is kept beside it ("dados.mdb.v2").
QString abrir(const QString &nome, const QString &caminho, const QString &senha, bool criarSeFaltar,
              bool *passageira = nullptr);

// How long an opening, a read or a save waits for another user's lock, from now on also on the open
// connection (tests shorten it).
void definirEspera(int ms);

// Where the shared connection's data stood at one look: a save committed by any other connection
// (another program, another PC) moves it on. An empty mark stands for no look yet.
struct Marca
{
    int conexao = 0;
    qint64 versao = -1;
    bool operator==(const Marca &) const = default;
};

// Whether another connection saved since the look that left `marca`, or the shared connection was
// opened anew since then; true leaves the present look in `marca`. One cheap question to the file
// that waits for no lock and tells no one: when the connection is not open, or another user holds
// the file at the moment, false comes back and `marca` stays, so a later look tells.
bool mudouDesde(Marca &marca);

// Runs `passo` during each restore, after the current data is kept and before the copy's is written
// (tests look at the file's lock there).
void definirPassoDaRestauracao(std::function<void()> passo);

// The pages of a database file are checked once it has opened, off this thread, on a read-only
// connection of its own, and not again while the file stays as it was then (this PC remembers it). A
// damaged file found so drops the shared connection as a failed opening leaves it, and `falha` is told
// the description, on this thread, once.
void definirFalhaTardia(std::function<void(const QString &descricao)> falha);
// Whether the check of the shared connection's file runs, or waits to run again.
bool conferindo();
// Runs on the check's thread while it holds the file's read lock, before it reads the pages; it is
// given whether the check was interrupted since (tests hold the check there).
void definirPassoDaConferencia(std::function<void(const std::function<bool()> &interrompida)> passo);

// A save under way: while one lives, a lock or I/O error met by conectar() is not told by it, since
// the save then fails with that description in its own message; the person sees one box.
class Salvamento
{
public:
    Salvamento();
    ~Salvamento();
    Salvamento(const Salvamento &) = delete;
    Salvamento &operator=(const Salvamento &) = delete;
};

// Runs `passos` inside one write transaction (BEGIN IMMEDIATE ... COMMIT) on the shared connection;
// everything is rolled back when a step fails. `erro` receives the description (why conectar()
// failed, when the connection is not open). Before the commit the
// sort and group keys of every row written are filled, so a group whose name differs from another's
// only in letter case fails here.
bool escrever(const std::function<bool(QSqlDatabase &, QString &erro)> &passos, QString *erro);

// escrever() for a write of many rows, such as an import: other users go on reading the file until
// it commits, since the write's pages are kept in memory (up to a bound of about 1 GB) rather than
// in the shared file before then.
bool escreverLote(const std::function<bool(QSqlDatabase &, QString &erro)> &passos, QString *erro);

// One prepared statement on the connection, run many times: values are bound from buffers that stay
// alive until it has run, so 100 000 rows cost no QVariant and no parameter name per value.
class Comando
{
public:
    Comando(const QSqlDatabase &db, const QString &sql);
    ~Comando();
    Comando(const Comando &) = delete;
    Comando &operator=(const Comando &) = delete;

    bool valido() const { return m_motor != nullptr; }
    // Values from 1; never stored as NULL.
    void texto(int i, QByteArrayView valor);
    void blob(int i, QByteArrayView valor);
    // The next row of a query; false at its end, or on a failure, which falhou() then tells. Nothing
    // is shown to the person: the caller reports descricao() in its own message.
    bool proxima();
    bool falhou() const { return m_falhou; }
    QUtf8StringView coluna(int i) const;
    // Runs a statement that gives no rows, ready to run again; false with `erro` set on a failure.
    bool executar(QString &erro);
    QString descricao() const;

private:
    std::unique_ptr<ComandoMotor> m_motor;
    QSqlError m_erro;
    bool m_falhou = false;
};

// Many rows into one table inside escrever(), as fast as the engine takes them: a prepared INSERT on a
// file, one COPY on a server. Values are bound as Comando binds them, never stored as NULL; nothing
// else runs on the connection until concluir().
class Insercao
{
public:
    Insercao(const QSqlDatabase &db, const QString &tabela, const QStringList &colunas);
    ~Insercao();
    Insercao(const Insercao &) = delete;
    Insercao &operator=(const Insercao &) = delete;

    // False with `erro` set when the rows cannot be written.
    bool iniciar(QString &erro);
    // Values from 1.
    void texto(int i, QByteArrayView valor);
    void blob(int i, QByteArrayView valor);
    // The row bound; false with `erro` set on a failure (a server may only tell it at concluir()).
    bool gravar(QString &erro);
    // After the last row: false with `erro` set when any row was refused.
    bool concluir(QString &erro);

private:
    std::unique_ptr<InsercaoMotor> m_motor;
};

// A new appointment's calendar UID: a random UUID, such as the schema gives the rows another tool adds.
QString novoUid();

// One statement with bound values through escrever(); `linhas` receives how many rows it changed.
bool gravar(const QString &sql, const QVariantList &valores, QString *erro, int *linhas = nullptr);

// Writes a copy of the shared connection's database to `destino`, consistent while other users
// write, and checks it before it takes the name. A server's data goes into a new database file of
// ours, the same standard SQLite file a copy of a file is, with the password `senhaDaCopia` (a file's
// copy keeps its own).
bool copiarPara(const QString &destino, const QString &senhaDaCopia, QString *erro);

// Where a copy of the agenda on `servidor` is kept on this PC: "servidor-" and the name of its
// database, then `fim`, in the folder of the local database.
QString copiaDoServidor(const Servidor &servidor, const QString &fim);

// "" when `origem` can be restored over `atual`: one of our databases, with the same password, whole,
// of a version we read; else the description of what is wrong with it.
QString conferirCopia(const QString &origem, const Arquivo &atual);

// Replaces the data of the database file `atual` with that of the copy `origem` (ours, same password,
// whole, of a version we read), after keeping the file's bytes as they are in `anterior`: the current
// file need not open, a damaged one is replaced too. On failure the current data is left as it was
// and `anterior` is not left behind.
bool restaurar(const QString &origem, const Arquivo &atual, const QString &anterior, QString *erro);

// Sending an agenda to a server.

// How a sending ended: with the agenda on the server and what it holds, cancelled, or with a failure.
// Unless `incerto`, a sending that did not go through left the server as it was.
struct Envio
{
    QString erro;
    bool cancelado = false;
    // The connection fell while the server confirmed it: the agenda may be there or not.
    bool incerto = false;
    qint64 contatos = 0;
    qint64 compromissos = 0;
    qint64 grupos = 0;
};

// Told, now and then, how many of the `total` rows went to the server; false cancels the sending.
using ProgressoDoEnvio = std::function<bool(qint64 feitas, qint64 total)>;

// Copies the agenda of the file `origem` (its contacts, appointments, groups, monthly notes and the
// pictures kept in it, each row with its key, and the sort and group keys when the server's collator
// wrote them too) into the database of `destino`, which must hold no agenda yet; all of it in one transaction, checked against
// the file before it commits. Both are opened on private connections, dropped at the end. The file is
// only read, never written: one of an older version is read through an upgraded private copy, with no
// copy left beside it, and keys another tool left empty go to the server empty, for the program to
// fill there.
Envio enviarAgenda(const Arquivo &origem, const Servidor &destino, const ProgressoDoEnvio &progresso = {});
// A restore on a server: the agenda of `destino` replaced by that of the copy `origem`, in one
// transaction checked as a sending is; other users read the old agenda until it commits. The copy is
// read through a private copy of it beside the local database, checked and upgraded there, so that the
// chosen file is never written.
Envio substituirAgenda(const Arquivo &origem, const Servidor &destino);

// What went wrong with the database, whatever the engine: the messages are built from it.
enum class Erro {
    NaoAberto,    // no connection is open
    Ocupado,      // another user holds what is needed; a retry may go through
    Duplicado,    // a unique value is taken
    NaoEhBanco,   // the file is no database
    Danificado,   // the data cannot be read as written
    SemPermissao, // no right to write
    NaoAbre,      // the file or its folder cannot be opened
    DiscoCheio,
    EntradaSaida, // a passing failure to read or write
    SemMemoria,
    Inalcancavel,     // the server cannot be reached, or the connection to it was lost; a retry may go through
    Autenticacao,     // the server refused the role or its password
    Tls,              // the secure connection failed: refused, or the server's certificate did not verify
    BancoInexistente, // the server has no database of that name
    Desfeita,         // the server undid the write after a statement in it failed
    Outro,
};
Erro tipoDoErro(const QSqlError &erro);

// A Portuguese description of a failed statement, for the person's message box.
QString descricao(const QSqlError &erro);

// True when a read ended well. A read that ended in an SQLite error (a damaged page, an I/O error, a
// lock held past the wait) is told to the person through the aviso, and false comes back: the caller
// shows no part of a list as if it were whole. A connection that never opened was told of by
// conectar() already.
bool conferirLeitura(const QSqlError &erro);

// One action of the person, such as a window's load: its first read that fails is told, and the reads
// after it neither wait for another user's lock again nor tell of it again, so the action gives one box
// after one wait. Actions nest; the wait comes back when the outermost one ends.
class Acao
{
public:
    Acao();
    ~Acao();
    Acao(const Acao &) = delete;
    Acao &operator=(const Acao &) = delete;
};

// A read the person did not ask for, such as a list showing another user's save: an action whose
// reads wait for no lock and tell no one of a lock, since the caller tries again later; travou()
// says whether one was met. Other failures are told as in any action.
class Atualizacao : public Acao
{
public:
    Atualizacao();
    ~Atualizacao();
    bool travou() const;
};

// Drops the shared connection (tests remove files under it).
void fechar();

} // namespace Banco
