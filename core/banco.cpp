#include "banco.h"

#include "configuracoes.h"
#include "plataforma.h"
#include "sqlitefuncoes.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

namespace {

QString nomeAtual;
int conexoes = 0;

constexpr int IdAplicacao = 0x4C554D41; // "LUMA"

const char *const Esquema[] = {
    "CREATE TABLE agenda (\"código\" INTEGER PRIMARY KEY AUTOINCREMENT, nome TEXT NOT NULL COLLATE PTBR,"
    " grupo TEXT, tipo TEXT, cpf TEXT, nascimento TEXT, pais TEXT, estado TEXT, cidade TEXT, bairro TEXT,"
    " endereco TEXT, tel TEXT, tel2 TEXT, cel TEXT, email TEXT, site TEXT, local TEXT, adicionais TEXT)",
    "CREATE INDEX agenda_nome ON agenda (nome)",
    "CREATE INDEX agenda_grupo ON agenda (rtrim(grupo, ' ') COLLATE SEMCASO)",
    "CREATE TABLE compromisso (codigo INTEGER PRIMARY KEY AUTOINCREMENT, Data TEXT, hora TEXT, Titulo TEXT,"
    " local TEXT, descricao TEXT)",
    "CREATE INDEX compromisso_data ON compromisso (Data)",
    "CREATE TABLE grupo (nome TEXT NOT NULL)",
    "CREATE UNIQUE INDEX grupo_nome ON grupo (nome COLLATE SEMCASO)",
    "CREATE TABLE anotacoes (mes TEXT NOT NULL, texto TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE senha (sal TEXT NOT NULL, resumo TEXT NOT NULL)",
};

const char *const Meses[] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                             "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};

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

bool executar(QSqlDatabase &db, const QString &sql, QString *erro = nullptr, QVariant *primeiro = nullptr)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (erro)
            *erro = Banco::descricao(q.lastError());
        return false;
    }
    if (primeiro)
        *primeiro = q.next() ? q.value(0) : QVariant();
    return true;
}

QString criarEsquema(QSqlDatabase &db, const QString &senha)
{
    QString erro;
    if (!executar(db, QStringLiteral("BEGIN IMMEDIATE"), &erro))
        return erro;
    // Another program may have created it while we waited for the lock.
    QVariant id;
    if (executar(db, QStringLiteral("PRAGMA application_id"), &erro, &id) && id.toInt() == IdAplicacao) {
        executar(db, QStringLiteral("COMMIT"));
        return {};
    }
    bool ok = erro.isEmpty();
    for (const char *sql : Esquema)
        ok = ok && executar(db, QString::fromUtf8(sql), &erro);
    for (const char *mes : Meses)
        ok = ok && executar(db, QStringLiteral("INSERT INTO anotacoes (mes, texto) VALUES ('%1', '')")
                                    .arg(QString::fromUtf8(mes)), &erro);
    if (ok) {
        QSqlQuery q(db);
        const QString sal = QString::number(QRandomGenerator::system()->generate64(), 16);
        q.prepare(QStringLiteral("INSERT INTO senha (sal, resumo) VALUES (?, ?)"));
        q.addBindValue(sal);
        q.addBindValue(resumoSenha(sal, senha));
        ok = q.exec();
        if (!ok)
            erro = Banco::descricao(q.lastError());
    }
    ok = ok && executar(db, QStringLiteral("PRAGMA application_id = %1").arg(IdAplicacao), &erro)
         && executar(db, QStringLiteral("PRAGMA user_version = %1").arg(Banco::VersaoEsquema), &erro)
         && executar(db, QStringLiteral("COMMIT"), &erro);
    if (!ok)
        executar(db, QStringLiteral("ROLLBACK"));
    return ok ? QString() : erro;
}

QString conferir(QSqlDatabase &db, const QString &senha)
{
    QString erro;
    QVariant valor;
    if (!executar(db, QStringLiteral("PRAGMA application_id"), &erro, &valor))
        return erro;
    if (valor.toInt() != IdAplicacao)
        return QStringLiteral("o arquivo não é um banco de dados do Lumaro.");
    if (!executar(db, QStringLiteral("PRAGMA user_version"), &erro, &valor))
        return erro;
    if (valor.toInt() > Banco::VersaoEsquema)
        return QStringLiteral("o banco de dados foi criado por uma versão mais nova do Lumaro.");

    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT sal, resumo FROM senha")))
        return Banco::descricao(q.lastError());
    if (!q.next() || q.value(1).toString() != resumoSenha(q.value(0).toString(), senha))
        return QStringLiteral("a senha do banco de dados não confere.");
    return {};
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
            const QString texto = valor.toString();
            sqlite3_bind_text16(m_consulta, i + 1, texto.utf16(), int(texto.size() * 2), SQLITE_TRANSIENT);
        }
    }
}

Leitura::~Leitura()
{
    sqlite3_finalize(m_consulta);
}

bool Leitura::proxima()
{
    return m_consulta && sqlite3_step(m_consulta) == SQLITE_ROW;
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
    const QString anterior = nomeAtual;
    nomeAtual = QStringLiteral("lumaro-%1").arg(++conexoes);

    const QString redeLocal = Configuracoes::ler(Configuracoes::RedeLocal, Configuracoes::SemRede);
    const bool local = redeLocal == Configuracoes::SemRede;
    const QString caminho = local ? Banco::caminhoLocal() : redeLocal;
    const QString senha = Configuracoes::ler(Configuracoes::SenhaBanco, Configuracoes::SenhaPadrao);
    const QString erro = Banco::abrir(nomeAtual, caminho, senha, local);

    if (!anterior.isEmpty())
        QSqlDatabase::removeDatabase(anterior);

    if (!erro.isEmpty()) {
        Plataforma::atual().mensagem(QApplication::activeWindow(),
                                     QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ")
                                         + erro
                                         + QStringLiteral(" o banco de dados foi definido como local, reinicie o software."),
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

QString abrir(const QString &nome, const QString &caminho, const QString &senha, bool criarSeFaltar)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
    const QFileInfo arquivo(caminho);
    if (criarSeFaltar)
        QDir().mkpath(arquivo.absolutePath());
    else if (!arquivo.exists())
        return QStringLiteral("o arquivo %1 não foi encontrado.").arg(QDir::toNativeSeparators(caminho));
    if (arquivo.exists() && !arquivo.isFile())
        return QStringLiteral("%1 não é um arquivo.").arg(QDir::toNativeSeparators(caminho));

    // "mode=rw" keeps SQLite from creating a file that vanished after the check above.
    QUrl url = QUrl::fromLocalFile(arquivo.absoluteFilePath());
    url.setQuery(criarSeFaltar ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return QStringLiteral("não foi possível abrir o arquivo %1 (%2).")
            .arg(QDir::toNativeSeparators(caminho), db.lastError().driverText());

    sqlite3 *sqlite = handleDe(db);
    if (!sqlite || registrarColacoes(sqlite) != SQLITE_OK || registrarLike(sqlite) != SQLITE_OK) {
        db.close();
        return QStringLiteral("não foi possível preparar a conexão com o banco de dados.");
    }

    QString erro;
    QVariant modo;
    // A rollback journal, since WAL needs shared memory that a network folder lacks.
    if (!executar(db, QStringLiteral("PRAGMA journal_mode=DELETE"), &erro, &modo)
        || modo.toString().compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0) {
        db.close();
        return erro.isEmpty() ? QStringLiteral("o banco de dados não aceitou o modo de diário.") : erro;
    }

    QVariant tabelas;
    if (criarSeFaltar && executar(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), &erro, &tabelas)
        && tabelas.toInt() == 0)
        erro = criarEsquema(db, senha);
    if (erro.isEmpty())
        erro = conferir(db, senha);
    if (!erro.isEmpty())
        db.close();
    return erro;
}

bool escrever(const std::function<bool(QSqlDatabase &, QString &)> &passos, QString *erro)
{
    QSqlDatabase db = Conexao();
    QString motivo;
    bool ok = db.isOpen();
    if (!ok)
        motivo = descricao(QSqlError());
    ok = ok && executar(db, QStringLiteral("BEGIN IMMEDIATE"), &motivo);
    if (ok) {
        ok = passos(db, motivo) && executar(db, QStringLiteral("COMMIT"), &motivo);
        if (!ok)
            executar(db, QStringLiteral("ROLLBACK"));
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
                q.addBindValue(valor.typeId() == QMetaType::QString && valor.toString().isNull()
                                   ? QVariant(QStringLiteral(""))
                                   : valor);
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
    case SQLITE_CANTOPEN:
        return QStringLiteral("não há permissão para gravar no banco de dados.");
    case SQLITE_FULL:
        return QStringLiteral("o disco está cheio.");
    case SQLITE_IOERR:
        return QStringLiteral("falha de leitura ou gravação no arquivo do banco de dados.");
    default:
        return texto.isEmpty() ? erro.text() : texto;
    }
}

void fechar()
{
    if (!nomeAtual.isEmpty())
        QSqlDatabase::removeDatabase(nomeAtual);
    nomeAtual.clear();
}

} // namespace Banco
