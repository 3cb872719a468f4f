#include "banco.h"
#include "motor.h"

#include <vector>

namespace {
std::vector<Leitura *> leiturasAbertas; // those that said how they finish
} // namespace

Leitura::Leitura(const QSqlDatabase &db, const QString &sql, const QVariantList &valores)
{
    if (!db.isOpen())
        return;
    m_motor = motorDe(db).ler(db, sql, valores);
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
    if (!m_motor || m_falhou)
        return false;
    QSqlError erro;
    if (m_motor->proxima(erro))
        return true;
    if (erro.isValid()) {
        m_falhou = true;
        Banco::conferirLeitura(erro);
    }
    return false;
}

int Leitura::coluna(QStringView nome) const
{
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
