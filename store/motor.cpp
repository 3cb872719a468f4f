/*
 * Gives reads, repeated statements and bulk inserts one face over both engines: each object asks
 * motorDe() for its engine's part when constructed and forwards to it. A failed read is handed to
 * Banco::conferirLeitura(), while Comando and Insercao return the failure as text. Reads that
 * registered a way to finish share one list, through which concluirAbertas() ends them all.
 */
#include "banco.h"
#include "motor.h"

#include <vector>

namespace {
std::vector<Leitura *> leiturasAbertas; // those that said how they finish
} // namespace

Leitura::Leitura(const QSqlDatabase &db, const QString &sql, const QVariantList &valores)
{
    // On a closed connection m_motor stays null, and the read then behaves as an empty one: no
    // rows, column -1, empty texts and 0.
    if (!db.isOpen())
        return;
    m_motor = motorDe(db).ler(db, sql, valores);
}

QString semSurrogatasSoltas(const QString &texto)
{
    if (QStringView(texto).isValidUtf16())
        return texto;
    QString valido = texto;
    for (qsizetype i = 0; i < valido.size(); ++i) {
        // A proper pair is stepped over whole. A high surrogate followed by "a" becomes U+FFFD and
        // "a"; of two highs and a low, only the first high is replaced.
        if (valido[i].isHighSurrogate() && i + 1 < valido.size() && valido[i + 1].isLowSurrogate())
            ++i;
        else if (valido[i].isSurrogate())
            valido[i] = QChar::ReplacementCharacter;
    }
    return valido;
}

const Motor &motorDe(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Postgres::motor() : Sqlite::motor();
}

Leitura::~Leitura()
{
    if (m_concluir)
        std::erase(leiturasAbertas, this);
}

void Leitura::aoFechar(std::function<void()> concluir)
{
    // Only the first call lists the read; a later one just replaces the function, so no read is
    // listed twice.
    if (!m_concluir)
        leiturasAbertas.push_back(this);
    m_concluir = std::move(concluir);
}

void Leitura::concluirAbertas()
{
    // Finishing a read destroys it, which takes it off the list.
    while (!leiturasAbertas.empty()) {
        // The newest goes first. The function is moved out because it destroys the read that held
        // it, and m_concluir is cleared so that the destructor does not search the list again. The
        // list is checked anew each time, as a finishing function may change it.
        Leitura *leitura = leiturasAbertas.back();
        std::function<void()> concluir = std::move(leitura->m_concluir);
        leiturasAbertas.pop_back();
        leitura->m_concluir = nullptr;
        concluir();
    }
}

bool Leitura::proxima()
{
    if (!m_motor || m_falhou)
        return false;
    QSqlError erro;
    if (m_motor->proxima(erro))
        return true;
    if (erro.isValid()) {
        // After a failure the engine is not asked again, so the failure is reported once.
        m_falhou = true;
        Banco::conferirLeitura(erro);
    }
    return false;
}

int Leitura::coluna(QStringView nome) const
{
    // The first match wins, whatever its case. The -1 for a missing column can be passed on to
    // texto(), inteiro() and valor(), which answer it with an empty value.
    const int colunas = m_motor ? m_motor->colunas() : 0;
    for (int i = 0; i < colunas; ++i)
        if (m_motor->nome(i).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QUtf8StringView Leitura::texto(int coluna) const
{
    return m_motor && coluna >= 0 ? m_motor->texto(coluna) : QUtf8StringView();
}

qint64 Leitura::inteiro(int coluna) const
{
    return m_motor && coluna >= 0 ? m_motor->inteiro(coluna) : 0;
}

QVariant Leitura::valor(int coluna) const
{
    return m_motor && coluna >= 0 ? m_motor->valor(coluna) : QVariant();
}

namespace Banco {

QString motorDaConexao()
{
    const QSqlDatabase db = Conexao();
    // Trimming matters when the server's version is unknown: "PostgreSQL " becomes "PostgreSQL".
    return db.isOpen() ? motorDe(db).nomeEVersao(db).trimmed() : QString();
}

QList<Trecho> aPartirDe(const QStringList &colunas, const QVariantList &chave, bool incluida)
{
    // The conditions select the rows from a key onwards, in the order the stretches are listed.
    // After ("Ana", 7) in (nome, id), a file gets "(nome, id) > (?, ?)", and a server gets that
    // and then "nome is null". After (NULL, 7), a file gets "nome is null and id > ?" and then
    // "nome is not null", a server only the first.
    const QString depois = incluida ? QStringLiteral(" >= ") : QStringLiteral(" > ");
    if (colunas.size() == 1)
        return {{colunas[0] + depois + u'?', {chave.value(0)}}};
    // A row value keeps the range on the index; rows whose first column is NULL make a stretch of their
    // own, first on a file, last on a server.
    const QString &primeira = colunas[0];
    const QString &ultima = colunas[1];
    // Comparing with NULL is never true in SQL, so rows with a NULL first column need this test of
    // their own and go on by the second column alone.
    const Trecho nulos{primeira + QStringLiteral(" is null and ") + ultima + depois + u'?', {chave.value(1)}};
    const Trecho todosNulos{primeira + QStringLiteral(" is null"), {}};
    const Trecho naoNulos{primeira + QStringLiteral(" is not null"), {}};
    const Trecho seguintes{u'(' + primeira + QStringLiteral(", ") + ultima + u')' + depois + QStringLiteral("(?, ?)"),
                           {chave.value(0), chave.value(1)}};
    const bool nulosPrimeiro = !motorDe(Conexao()).ehServidor();
    if (chave.value(0).isNull())
        return nulosPrimeiro ? QList<Trecho>{nulos, naoNulos} : QList<Trecho>{nulos};
    return nulosPrimeiro ? QList<Trecho>{seguintes} : QList<Trecho>{seguintes, todosNulos};
}

Comando::Comando(const QSqlDatabase &db, const QString &sql)
{
    // Why the preparation failed is kept in m_erro, for descricao() to tell later.
    if (db.isOpen())
        m_motor = motorDe(db).comando(db, sql, m_erro);
}

Comando::~Comando() = default;

void Comando::texto(int i, QByteArrayView valor)
{
    if (m_motor)
        m_motor->texto(i, valor);
}

void Comando::blob(int i, QByteArrayView valor)
{
    if (m_motor)
        m_motor->blob(i, valor);
}

bool Comando::proxima()
{
    // Without a statement, the failure to prepare it stays the one told.
    if (!m_motor) {
        m_falhou = true;
        return false;
    }
    // Cleared first, because the engine sets it only on a failure: a false return with m_falhou
    // unset is then the plain end of the rows.
    m_erro = {};
    const bool linha = m_motor->proxima(m_erro);
    m_falhou = m_erro.isValid();
    return linha;
}

QUtf8StringView Comando::coluna(int i) const
{
    return m_motor ? m_motor->coluna(i) : QUtf8StringView();
}

bool Comando::executar(QString &erro)
{
    // With no statement this falls through, and `erro` receives the failure kept from the
    // preparation.
    if (m_motor) {
        m_erro = {};
        if (m_motor->executar(m_erro))
            return true;
    }
    erro = descricao();
    return false;
}

QString Comando::descricao() const
{
    return Banco::descricao(m_erro);
}

} // namespace Banco

namespace Banco {

Insercao::Insercao(const QSqlDatabase &db, const QString &tabela, const QStringList &colunas)
{
    if (db.isOpen())
        m_motor = motorDe(db).insercao(db, tabela, colunas);
}

Insercao::~Insercao() = default;

bool Insercao::iniciar(QString &erro)
{
    QSqlError falha;
    // This must have returned true before the methods below are called, since they use m_motor
    // without testing it.
    if (m_motor && m_motor->iniciar(falha))
        return true;
    erro = descricao(falha);
    return false;
}

void Insercao::texto(int i, QByteArrayView valor)
{
    // Positions count from 1. The PostgreSQL engine keeps only a view of the bytes, so they must
    // live until gravar() has taken the row.
    m_motor->texto(i, valor);
}

void Insercao::blob(int i, QByteArrayView valor)
{
    m_motor->blob(i, valor);
}

bool Insercao::gravar(QString &erro)
{
    QSqlError falha;
    // Success does not yet mean the row was accepted: the PostgreSQL engine gathers rows into a
    // buffer of 256 KiB before sending them.
    if (m_motor->gravar(falha))
        return true;
    erro = descricao(falha);
    return false;
}

bool Insercao::concluir(QString &erro)
{
    QSqlError falha;
    // Sends what is still gathered and learns whether the rows were accepted, so a row refused by
    // the server may be told only here.
    if (m_motor->concluir(falha))
        return true;
    erro = descricao(falha);
    return false;
}

} // namespace Banco
