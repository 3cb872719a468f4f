#include "conferencia.h"

#include "banco.h"
#include "sqlite.h"
#include "sqlitefuncoes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString GrupoConferidos = QStringLiteral("Conferidos");
// A check that a write of ours stopped, or that met another user's lock, starts again once this much
// time has passed without a write of ours.
constexpr int SilencioMs = 3000;
// How often a check looks for another user's save waiting for it.
constexpr std::chrono::milliseconds VigiaMs(200);

std::function<void(const std::function<bool()> &)> passoDaConferencia;

// The settings' keys take no slash: the whole path is one key.
QString chaveDe(const QString &caminho)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(caminho));
}

// An unfinished read holds the file's shared lock until it is dropped; while it lives, an interrupt
// also reaches the next statement, which SQLite would forget once no statement runs.
class Trava
{
public:
    explicit Trava(sqlite3 *banco)
    {
        m_rc = sqlite3_prepare_v2(banco, "SELECT count(*) FROM sqlite_master", -1, &m_consulta, nullptr);
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_step(m_consulta);
        if (m_rc == SQLITE_ROW)
            m_rc = SQLITE_OK;
    }
    ~Trava() { sqlite3_finalize(m_consulta); }
    Trava(const Trava &) = delete;
    Trava &operator=(const Trava &) = delete;
    int rc() const { return m_rc; }

private:
    sqlite3_stmt *m_consulta = nullptr;
    int m_rc;
};

// Through SQLite's own descriptor (see Sqlite::lerBytes).
bool lerMarca(sqlite3 *banco, Sqlite::MarcaDoArquivo &marca)
{
    sqlite3_file *arquivo = nullptr;
    uchar contador[4];
    sqlite3_int64 tamanho = 0;
    if (sqlite3_file_control(banco, "main", SQLITE_FCNTL_FILE_POINTER, &arquivo) != SQLITE_OK || !arquivo
        || !arquivo->pMethods || arquivo->pMethods->xRead(arquivo, contador, 4, 24) != SQLITE_OK
        || arquivo->pMethods->xFileSize(arquivo, &tamanho) != SQLITE_OK)
        return false;
    marca = {qFromBigEndian<quint32>(contador), tamanho};
    return true;
}

Sqlite::Veredito vereditoDe(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_INTERRUPT:
        return Sqlite::Veredito::Interrompido;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Sqlite::Veredito::Ocupado;
    default:
        return Sqlite::danificado(rc) ? Sqlite::Veredito::Danificado : Sqlite::Veredito::Falhou;
    }
}

// The check of the shared connection's file. It lives on the program's thread; the pages are read on
// a thread of its own, on a read-only connection that waits for no lock. Its read lock keeps every
// save from committing, so it gives way to any: ours interrupt it, and a watch interrupts it when
// another connection (another PC, another program) has begun one.
class Conferidor : public QObject
{
public:
    explicit Conferidor(QObject *pai) : QObject(pai)
    {
        m_espera.setSingleShot(true);
        connect(&m_espera, &QTimer::timeout, this, &Conferidor::iniciar);
    }
    ~Conferidor() override { encerrar(); }

    void agendar(const QString &caminho, std::function<void(const Sqlite::Resultado &)> concluida)
    {
        encerrar();
        m_caminho = caminho;
        m_concluida = std::move(concluida);
        m_espera.start(0);
    }

    // Returns once the check holds no lock: its interrupt takes a moment, and a write with no wait for
    // locks would fail meanwhile.
    void interromper()
    {
        if (!m_concluida)
            return;
        {
            std::unique_lock<std::mutex> trava(m_mutex);
            pararComTrava();
            m_mudou.notify_all();
            m_mudou.wait(trava, [this] { return m_banco == nullptr; });
        }
        m_espera.start(SilencioMs);
    }

    void encerrar()
    {
        m_espera.stop();
        parar();
        if (m_linha.joinable())
            m_linha.join();
        m_concluida = nullptr;
        // A result already posted by the thread is not taken.
        ++m_geracao;
    }

    bool ativo() const { return bool(m_concluida); }

private:
    void parar()
    {
        {
            const std::lock_guard<std::mutex> trava(m_mutex);
            pararComTrava();
        }
        m_mudou.notify_all();
    }

    void pararComTrava()
    {
        m_interrompida = true;
        if (m_banco)
            sqlite3_interrupt(m_banco);
    }

    // On a thread beside the check's: a save that began holds the file's reserved lock, which a
    // connection of ours that asks for it without waiting is refused. Asked so, the lock is ours only
    // for a moment; a file that cannot be written is not watched.
    void vigiar(const QByteArray &uri)
    {
        sqlite3 *sonda = nullptr;
        const bool aberta =
            sqlite3_open_v2(uri.constData(), &sonda, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
        std::unique_lock<std::mutex> trava(m_mutex);
        while (aberta && !m_fim && !m_interrompida) {
            m_mudou.wait_for(trava, VigiaMs);
            if (m_fim || m_interrompida)
                break;
            trava.unlock();
            const int rc = sqlite3_exec(sonda, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                sqlite3_exec(sonda, "ROLLBACK", nullptr, nullptr, nullptr);
            trava.lock();
            if ((rc & 0xff) == SQLITE_BUSY)
                pararComTrava();
        }
        trava.unlock();
        sqlite3_close(sonda);
    }

    void iniciar()
    {
        // A check still stopping starts again from its own result.
        if (m_linha.joinable() || !m_concluida)
            return;
        m_interrompida = false;
        m_fim = false;
        const QByteArray uri = QUrl::fromLocalFile(m_caminho).toString(QUrl::FullyEncoded).toUtf8();
        m_linha = std::thread([this, uri, lembrada = Sqlite::marcaLembrada(m_caminho), passo = passoDaConferencia,
                               geracao = m_geracao] {
            std::thread vigia([this, &uri] { vigiar(uri + "?mode=rw"); });
            const Sqlite::Resultado resultado = conferir(uri + "?mode=ro", lembrada, passo);
            {
                const std::lock_guard<std::mutex> trava(m_mutex);
                m_fim = true;
            }
            m_mudou.notify_all();
            vigia.join();
            QMetaObject::invokeMethod(this, [this, resultado, geracao] { concluir(resultado, geracao); }, Qt::QueuedConnection);
        });
    }

    // On the check's thread.
    Sqlite::Resultado conferir(const QByteArray &uri, const Sqlite::MarcaDoArquivo &lembrada,
                               const std::function<void(const std::function<bool()> &)> &passo)
    {
        sqlite3 *banco = nullptr;
        if (sqlite3_open_v2(uri.constData(), &banco, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            sqlite3_close(banco);
            return {};
        }
        bool seguir = false;
        {
            const std::lock_guard<std::mutex> trava(m_mutex);
            seguir = !m_interrompida;
            m_banco = seguir ? banco : nullptr;
        }
        Sqlite::Resultado resultado{Sqlite::Veredito::Interrompido, {}};
        // Files of the first schema name the program's collations.
        if (seguir && Banco::registrarColacoes(banco) == SQLITE_OK)
            resultado = Sqlite::conferirPaginas(banco, lembrada, [&] {
                // Stopped before its lock was taken, which SQLite's interrupt does not outlast.
                if (m_interrompida)
                    return false;
                if (passo)
                    passo([this] { return m_interrompida.load(); });
                return true;
            });
        {
            const std::lock_guard<std::mutex> trava(m_mutex);
            m_banco = nullptr;
        }
        m_mudou.notify_all();
        sqlite3_close(banco);
        return resultado;
    }

    void concluir(const Sqlite::Resultado &resultado, int geracao)
    {
        if (geracao != m_geracao)
            return;
        m_linha.join();
        if (resultado.veredito == Sqlite::Veredito::Interrompido || resultado.veredito == Sqlite::Veredito::Ocupado) {
            if (!m_espera.isActive())
                m_espera.start(SilencioMs);
            return;
        }
        if (resultado.veredito == Sqlite::Veredito::Bom)
            Sqlite::lembrar(m_caminho, resultado.marca);
        const auto concluida = std::move(m_concluida);
        m_concluida = nullptr;
        concluida(resultado);
    }

    QTimer m_espera;
    QString m_caminho;
    std::function<void(const Sqlite::Resultado &)> m_concluida;
    int m_geracao = 0;
    std::thread m_linha;
    std::mutex m_mutex;
    std::condition_variable m_mudou;
    // Guarded by m_mutex; m_interrompida is also read without it.
    sqlite3 *m_banco = nullptr;
    bool m_fim = false;
    std::atomic<bool> m_interrompida = false;
};

QPointer<Conferidor> conferidor;

} // namespace

namespace Sqlite {

MarcaDoArquivo marcaLembrada(const QString &caminho)
{
    QSettings configuracoes;
    configuracoes.beginGroup(GrupoConferidos);
    const QStringList partes = configuracoes.value(chaveDe(caminho)).toString().split(u' ');
    bool contadorOk = false;
    bool tamanhoOk = false;
    const MarcaDoArquivo marca{partes.value(0).toUInt(&contadorOk), partes.value(1).toLongLong(&tamanhoOk)};
    return partes.size() == 2 && contadorOk && tamanhoOk ? marca : MarcaDoArquivo();
}

void lembrar(const QString &caminho, const MarcaDoArquivo &marca)
{
    QSettings configuracoes;
    configuracoes.beginGroup(GrupoConferidos);
    configuracoes.setValue(chaveDe(caminho), QStringLiteral("%1 %2").arg(marca.contador).arg(marca.tamanho));
}

Resultado conferirPaginas(sqlite3 *banco, const MarcaDoArquivo &lembrada, const std::function<bool()> &antes)
{
    Resultado resultado;
    const Trava trava(banco);
    if (trava.rc() != SQLITE_OK)
        return {vereditoDe(trava.rc()), {}};
    if (!lerMarca(banco, resultado.marca))
        return resultado;
    if (resultado.marca == lembrada) {
        resultado.veredito = Veredito::JaConferido;
        return resultado;
    }
    if (antes && !antes()) {
        resultado.veredito = Veredito::Interrompido;
        return resultado;
    }
    sqlite3_stmt *consulta = nullptr;
    int rc = sqlite3_prepare_v2(banco, "PRAGMA quick_check", -1, &consulta, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(consulta);
    if (rc == SQLITE_ROW)
        resultado.veredito = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(consulta, 0)), "ok") == 0
                                 ? Veredito::Bom
                                 : Veredito::Danificado;
    else
        resultado.veredito = vereditoDe(sqlite3_extended_errcode(banco));
    sqlite3_finalize(consulta);
    return resultado;
}

bool marcaAtual(sqlite3 *banco, MarcaDoArquivo &marca)
{
    const Trava trava(banco);
    return trava.rc() == SQLITE_OK && lerMarca(banco, marca);
}

void conferirDepois(const QString &caminho, std::function<void(const Resultado &)> concluida)
{
    // Ended with the program's event loop, or at the latest with the application object.
    if (!conferidor && QCoreApplication::instance()) {
        conferidor = new Conferidor(QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, conferidor, &Conferidor::encerrar);
    }
    if (conferidor)
        conferidor->agendar(caminho, std::move(concluida));
}

void interromperConferencia()
{
    if (conferidor)
        conferidor->interromper();
}

void encerrarConferencia()
{
    if (conferidor)
        conferidor->encerrar();
}

} // namespace Sqlite

namespace Banco {

bool conferindo()
{
    return conferidor && conferidor->ativo();
}

void definirPassoDaConferencia(std::function<void(const std::function<bool()> &interrompida)> passo)
{
    passoDaConferencia = std::move(passo);
}

} // namespace Banco
