/*
 * Checks that a server password saved through ServidorConfigurado lands in the desktop keyring,
 * comes back from it, and stays out of the settings. Results are looked at from two sides:
 * noChaveiro reads an entry directly through QtKeychain, while ServidorConfigurado::ler finds it
 * through the account the settings name, so the settings must name the right account before ler is
 * called. The two window tests let frmrede do the saving, and the last of them also opens a
 * PostgreSQL server with what was read. Entries outlive a test, so each test removes its own with
 * a scope guard.
 */
#include "ambiente.h"
#include "chaveiro.h"
#include "janelarede.h"
#include "plataformafalsa.h"
#include "servidorpostgres.h"

#include "configuracoes.h"
#include "frmrede.h"
#include "janelas.h"
#include "servidorconfigurado.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>

#include <qt6keychain/keychain.h>

#include <memory>

// The server's password in a real desktop keyring, which this program runs for itself.
class tst_keyring : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServidorPostgres> m_pg;

private slots:
    // Qt Test runs this before every data row too, so no row sees the settings or files of the one
    // before.
    void init() { Ambiente::limpar(); }
    // Only janelaLevaAoServidor fills m_pg; resetting it is harmless when that test was not run.
    void cleanupTestCase() { m_pg.reset(); }

    void senhaNoChaveiro_data();
    void senhaNoChaveiro();
    void senhaDeOutraExecucao();
    void umaSenhaPorConta();
    void chaveiroTiraACopiaDoArquivo();
    void janelaGuardaNoChaveiro();
    void janelaLevaAoServidor();
};

namespace {

// Where another run of the program finds the password of the office's server.
const QString ContaDoEscritorio = QStringLiteral("recepcao@agenda.escritorio:5432/agenda");

// Runs a job on the keyring as another program would.
QKeychain::Error rodar(QKeychain::Job &job, const QString &conta)
{
    // The jobs live on the caller's stack, so they must not delete themselves when they finish.
    job.setAutoDelete(false);
    job.setKey(conta);
    QEventLoop laco;
    // Connected before the start, so the end of the job cannot be missed; the loop then turns the
    // asynchronous job into a plain call.
    QObject::connect(&job, &QKeychain::Job::finished, &laco, &QEventLoop::quit);
    job.start();
    laco.exec();
    return job.error();
}

// Differs from an empty string, so a missing entry is not mistaken for an entry that holds an
// empty password.
const QString Nenhuma = QStringLiteral("(nenhuma)");

// The password the keyring holds under `conta` of the program's service; Nenhuma when it holds none,
// or what it answered instead, in brackets.
QString noChaveiro(const QString &conta)
{
    QKeychain::ReadPasswordJob leitura(QStringLiteral("Lumaro"));
    switch (rodar(leitura, conta)) {
    case QKeychain::NoError:
        return leitura.textData();
    case QKeychain::EntryNotFound:
        return Nenhuma;
    default:
        // The error text becomes the compared value, so a failing QCOMPARE prints why the keyring
        // refused.
        return u'(' + leitura.errorString() + u')';
    }
}

// The settings name `servidor`, as the window leaves them.
void configurar(const Banco::Servidor &servidor)
{
    // The password is not written here, so a later ler has to get it from somewhere other than the
    // settings.
    Configuracoes::gravar(Configuracoes::ServidorEndereco, servidor.endereco);
    Configuracoes::gravar(Configuracoes::ServidorPorta, QString::number(servidor.porta));
    Configuracoes::gravar(Configuracoes::ServidorBanco, servidor.banco);
    Configuracoes::gravar(Configuracoes::ServidorUsuario, servidor.usuario);
}

// The password the keyring holds for `servidor`, read as a load reads it.
QString senhaGuardada(const Banco::Servidor &servidor)
{
    // The settings still name this server afterwards, which matters to any later ler.
    configurar(servidor);
    return ServidorConfigurado::ler().senha;
}

// Takes the password of `servidor` out of the keyring, which outlives each test.
void apagar(Banco::Servidor servidor)
{
    // Saving an empty password is what removes the entry, as senhaNoChaveiro checks; the parameter
    // is a copy, so the caller keeps its password.
    servidor.senha.clear();
    ServidorConfigurado::gravarSenha(servidor, nullptr);
}

// The result must be kept in a named variable: a discarded guard would run at once, before the
// test saves anything.
auto apagarNoFim(const Banco::Servidor &servidor)
{
    // Captured by copy, so the account removed is the one given here, even if the caller changes
    // its variable later.
    return qScopeGuard([servidor] { apagar(servidor); });
}

} // namespace

void tst_keyring::senhaNoChaveiro_data()
{
    QTest::addColumn<QString>("senha");
    QTest::newRow("letras e números") << "s3cr3t";
    QTest::newRow("acentos") << "s3cr3t-ção";
    // The text is a:b\c d;e, with one backslash. Colon and backslash have a meaning of their own
    // in a password file line, and must come back from the keyring unchanged.
    QTest::newRow("dois-pontos, barra e espaço") << "a:b\\c d;e";
}

void tst_keyring::senhaNoChaveiro()
{
    QFETCH(QString, senha);
    PlataformaFalsa plataforma;
    const Banco::Servidor servidor = servidorDoEscritorio(senha);
    // Set before the first save, because a failing QCOMPARE returns from the test and the entry
    // must still go.
    const auto limpeza = apagarNoFim(servidor);
    configurar(servidor);

    // An empty answer means the password was saved.
    QCOMPARE(ServidorConfigurado::gravarSenha(servidor, nullptr), QString());
    QVERIFY(plataforma.mensagens.isEmpty());
    QCOMPARE(noChaveiro(ContaDoEscritorio), senha);
    QCOMPARE(ServidorConfigurado::ler().senha, senha);
    QVERIFY(!nasConfiguracoes(senha));
    QVERIFY(!QFile::exists(ServidorConfigurado::arquivoDeSenhas()));

    // Same account, empty password: the entry has to disappear, not stay with empty text.
    Banco::Servidor semSenha = servidor;
    semSenha.senha.clear();
    QCOMPARE(ServidorConfigurado::gravarSenha(semSenha, nullptr), QString());
    QCOMPARE(noChaveiro(ContaDoEscritorio), Nenhuma);
    QCOMPARE(ServidorConfigurado::ler().senha, QString());
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_keyring::senhaDeOutraExecucao()
{
    // Kept by an earlier run for a role this run has not asked about.
    Banco::Servidor servidor = servidorDoEscritorio(QStringLiteral("de-ontem-ção"));
    // Changed before the guard is made, since the guard copies the account it will remove.
    servidor.usuario = QStringLiteral("plantao");
    const auto limpeza = apagarNoFim(servidor);
    QKeychain::WritePasswordJob escrita(QStringLiteral("Lumaro"));
    escrita.setTextData(servidor.senha);
    // The key is spelled out as role@address:port/database. If the program built it differently,
    // passwords kept by earlier runs would no longer be found.
    QCOMPARE(rodar(escrita, QStringLiteral("plantao@agenda.escritorio:5432/agenda")), QKeychain::NoError);
    configurar(servidor);
    QCOMPARE(ServidorConfigurado::ler().senha, servidor.senha);
}

void tst_keyring::umaSenhaPorConta()
{
    PlataformaFalsa plataforma;
    struct Conta
    {
        Banco::Servidor servidor;
        QString nome; // where the keyring keeps its password
    };
    QList<Conta> contas;
    contas.append({servidorDoEscritorio(QStringLiteral("da-recepcao")), ContaDoEscritorio});
    // Each further account copies the first and changes one part of the key: role, port or
    // database. A key without that part would make two accounts share an entry.
    contas.append(contas[0]);
    contas[1].servidor.usuario = QStringLiteral("gerencia");
    contas[1].servidor.senha = QStringLiteral("da-gerencia");
    contas[1].nome = QStringLiteral("gerencia@agenda.escritorio:5432/agenda");
    contas.append(contas[0]);
    contas[2].servidor.porta = 6543;
    contas[2].servidor.senha = QStringLiteral("da-outra-porta");
    contas[2].nome = QStringLiteral("recepcao@agenda.escritorio:6543/agenda");
    contas.append(contas[0]);
    contas[3].servidor.banco = QStringLiteral("arquivo_morto");
    contas[3].servidor.senha = QStringLiteral("do-outro-banco");
    contas[3].nome = QStringLiteral("recepcao@agenda.escritorio:5432/arquivo_morto");
    // Captures the list by reference, so it covers all four accounts and needs contas to be
    // declared before it.
    const auto limpeza = qScopeGuard([&] {
        for (const Conta &conta : std::as_const(contas))
            apagar(conta.servidor);
    });
    // All four are saved before any is read, so one overwriting another shows up below.
    for (const Conta &conta : std::as_const(contas))
        QCOMPARE(ServidorConfigurado::gravarSenha(conta.servidor, nullptr), QString());
    for (const Conta &conta : std::as_const(contas)) {
        QCOMPARE(noChaveiro(conta.nome), conta.servidor.senha);
        QCOMPARE(senhaGuardada(conta.servidor), conta.servidor.senha);
    }

    apagar(contas[1].servidor);
    QCOMPARE(noChaveiro(contas[1].nome), Nenhuma);
    QCOMPARE(senhaGuardada(contas[1].servidor), QString());
    QCOMPARE(noChaveiro(contas[0].nome), contas[0].servidor.senha);
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_keyring::chaveiroTiraACopiaDoArquivo()
{
    PlataformaFalsa plataforma;
    const Banco::Servidor servidor = servidorDoEscritorio(QStringLiteral("nova"));
    const auto limpeza = apagarNoFim(servidor);
    // Left from a time without a keyring, beside a line of another server.
    const QString arquivo = ServidorConfigurado::arquivoDeSenhas();
    {
        // The inner block closes the file, so its text is on disk before gravarSenha runs.
        QFile senhas(arquivo);
        QVERIFY(senhas.open(QIODevice::WriteOnly));
        // Fields are address, port, database, role and password. The first line is the account
        // saved below, with its old password; the second differs only in address and must survive
        // byte for byte.
        senhas.write("agenda.escritorio:5432:agenda:recepcao:antiga\noutro.servidor:5432:agenda:recepcao:outra\n");
    }
    QCOMPARE(ServidorConfigurado::gravarSenha(servidor, nullptr), QString());
    QCOMPARE(noChaveiro(ContaDoEscritorio), QStringLiteral("nova"));
    QCOMPARE(Ambiente::lerArquivo(arquivo), QByteArray("outro.servidor:5432:agenda:recepcao:outra\n"));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_keyring::janelaGuardaNoChaveiro()
{
    PlataformaFalsa plataforma;
    const Banco::Servidor servidor = servidorDoEscritorio(QStringLiteral("da-janela"));
    Banco::Servidor gerencia = servidor;
    gerencia.usuario = QStringLiteral("gerencia");
    const auto limpeza = apagarNoFim(servidor);
    const auto limpezaGerencia = apagarNoFim(gerencia);
    mostrar<frmrede>();
    // configurar is not called in this test, so the settings ler uses below come from the window.
    QTest::mouseClick(filho<QCheckBox>(aberta<frmrede>(), QStringLiteral("chkservidor")), Qt::LeftButton);
    digitarServidor(servidor);
    QVERIFY(plataforma.mensagens.isEmpty());
    QCOMPARE(noChaveiro(ContaDoEscritorio), servidor.senha);
    QCOMPARE(ServidorConfigurado::ler().senha, servidor.senha);
    QVERIFY(!nasConfiguracoes(servidor.senha));
    QVERIFY(!QFile::exists(ServidorConfigurado::arquivoDeSenhas()));

    // The next opening shows it, hidden.
    aberta<frmrede>()->close();
    // Delivers pending deferred deletions by hand, so a closed window awaiting deletion is gone
    // before the next one is shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mostrar<frmrede>();
    auto *senha = filho<QLineEdit>(aberta<frmrede>(), QStringLiteral("txtsenha"));
    QCOMPARE(senha->text(), servidor.senha);
    QCOMPARE(senha->echoMode(), QLineEdit::Password);

    // Another role on the same server gets the password shown; clearing it there leaves the first one's.
    const QString contaDaGerencia = QStringLiteral("gerencia@agenda.escritorio:5432/agenda");
    digitarCampo("txtusuario", gerencia.usuario);
    QCOMPARE(noChaveiro(contaDaGerencia), servidor.senha);
    digitarCampo("txtsenha", {});
    QCOMPARE(noChaveiro(contaDaGerencia), Nenhuma);
    // The settings now name gerencia, so ler answers for that role; the entry of the first role
    // has to be read by its key.
    QCOMPARE(ServidorConfigurado::ler().senha, QString());
    QCOMPARE(noChaveiro(ContaDoEscritorio), servidor.senha);
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_keyring::janelaLevaAoServidor()
{
    m_pg = std::make_unique<ServidorPostgres>();
    // The text of falha is printed as the reason when the server did not come up.
    QVERIFY2(m_pg->falha().isEmpty(), qPrintable(m_pg->falha()));
    PlataformaFalsa plataforma;
    const Banco::Servidor servidor = m_pg->servidor(ServidorPostgres::Dono, ServidorPostgres::SenhaDono);
    const auto limpeza = apagarNoFim(servidor);
    mostrar<frmrede>();
    QTest::mouseClick(filho<QCheckBox>(aberta<frmrede>(), QStringLiteral("chkservidor")), Qt::LeftButton);
    digitarServidor(servidor);
    aberta<frmrede>()->close();

    // What a load gets from the settings and the keyring opens the server.
    QVERIFY(ServidorConfigurado::escolhido());
    // Read after the window was closed, so the password comes from what was stored and not from
    // its fields.
    const Banco::Servidor lido = ServidorConfigurado::ler();
    QCOMPARE(lido.senha, ServidorPostgres::SenhaDono);
    // An empty answer means the server accepted the role and password.
    QCOMPARE(Banco::testarServidor(lido), QString());
    QVERIFY(!nasConfiguracoes(ServidorPostgres::SenhaDono));
    QVERIFY(plataforma.mensagens.isEmpty());
}

LUMARO_TEST_MAIN_COM_CHAVEIRO(tst_keyring)
#include "tst_keyring.moc"
