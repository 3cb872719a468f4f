/*
 * Checks the contact import from raw bytes to stored rows, on Qt Test. Some tests stop at the
 * readers: a vCard or CSV text goes through a reader and each entry is flattened to "field=value"
 * strings that are compared with an expected list. The others run the whole import and then query
 * the agenda and grupo tables, the pictures folder and the result's counters. Tests share one
 * temporary folder for the life of the test object, while the stored data is cleared before and
 * after each of them, so a test that reuses a path there has to remove what may be left under it.
 */
#include "ambiente.h"
#include "contatosimportados.h"

#include "conexao.h"
#include "configuracoes.h"
#include "csvcontatos.h"
#include "importacao.h"
#include "textos.h"
#include "vcard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fields an entry carries, "field=value", the empty ones left out.
QStringList descrever(const ContatoLido &c)
{
    // The type and the line are added for every entry, so even an unreadable one yields a list,
    // such as "tipo=f", "ilegivel", "linha=10". A picture shows as its size alone; tests that care
    // about its bytes compare them separately.
    const DadosContato &d = c.dados;
    QStringList s;
    // An empty value adds nothing, but a value of one blank would still show up as "campo= ", so a
    // reader that let the stored form's padding through would be noticed.
    auto campo = [&s](const char *nome, const QString &valor) {
        if (!valor.isEmpty())
            s << QString::fromUtf8(nome) + u'=' + valor;
    };
    // The order of these calls is the order each expected list must use, because the lists are
    // compared as a whole. A new field needs a place here and the same place in the expectations.
    campo("nome", d.nome);
    campo("grupo", d.grupo);
    campo("cpf", d.cpf);
    campo("nascimento", d.nascimento);
    campo("pais", d.pais);
    campo("estado", d.estado);
    campo("cidade", d.cidade);
    campo("bairro", d.bairro);
    campo("endereco", d.endereco);
    campo("cep", d.cep);
    campo("telefone", d.telefone);
    campo("celular", d.celular);
    campo("site", d.site);
    campo("email", d.email);
    campo("adicionais", d.adicionais);
    s << (d.pessoaFisica ? QStringLiteral("tipo=f") : QStringLiteral("tipo=j"));
    if (!c.foto.isEmpty())
        s << QStringLiteral("foto=%1 bytes").arg(c.foto.size());
    // Sits between the picture and the line number, so expectations for a refused entry end in
    // "ilegivel", "linha=N".
    if (!c.legivel)
        s << QStringLiteral("ilegivel");
    s << QStringLiteral("linha=%1").arg(c.linha);
    return s;
}

// Drains a reader until proximo() returns false. The same ContatoLido is handed in for every entry
// and described at once, so a value left over from the entry before would appear in the next list
// and fail the comparison.
QList<QStringList> lerTodos(LeitorContatos &leitor)
{
    QList<QStringList> todos;
    ContatoLido c;
    while (leitor.proximo(c))
        todos << descrever(c);
    return todos;
}

// Every entry of a contact file, vCard or CSV as its content tells.
QList<QStringList> lerContatos(QIODevice &entrada)
{
    // peek() leaves the device where it was, so the reader chosen afterwards still starts at the
    // first byte. Up to 4096 bytes are looked at to decide.
    if (pareceVcard(entrada.peek(4096))) {
        LeitorVcard leitor(entrada);
        return lerTodos(leitor);
    }
    LeitorCsv leitor(entrada);
    return lerTodos(leitor);
}

// Reads a fixture without touching the database. A file that cannot be opened ends the run through
// qFatal, so it cannot pass for a file with no entries.
QList<QStringList> lerArquivoDeContatos(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(caminho));
    return lerContatos(f);
}

// Runs the whole import on bytes held in memory. The content is taken by value because QBuffer
// needs a modifiable array that outlives it, and the parameter lives until the import has
// returned.
ResultadoImportacao importarBytes(QByteArray conteudo, const QString &fotos)
{
    QBuffer entrada(&conteudo);
    entrada.open(QIODevice::ReadOnly);
    // The import writes to the program's database, so the connection is made before it starts.
    ConectarBanco();
    return importarArquivo(entrada, QString(), fotos);
}

// A small picture of its own for each `n`, as PNG bytes.
QByteArray fotoNumero(int n)
{
    // The size alone tells the pictures apart: n % 97 and n / 97 together identify n, so 100 gives
    // 4 by 2 pixels and 4999 gives 53 by 52. The bytes therefore differ from one number to the
    // next.
    QImage imagem(1 + n % 97, 1 + n / 97, QImage::Format_RGB32);
    // The colour comes from a generator seeded with n, so the same number gives the same picture
    // each time. Tests rely on that to build a picture again and expect the bytes stored earlier.
    imagem.fill(QColor::fromRgb(QRandomGenerator(quint32(n)).generate()));
    QByteArray png;
    QBuffer saida(&png);
    saida.open(QIODevice::WriteOnly);
    imagem.save(&saida, "PNG");
    return png;
}

// The permission bits of a file.
int modo(const QString &caminho)
{
    // The mask drops the file type and the set-id and sticky bits, leaving values such as 0644.
    // The -1 on failure cannot be mistaken for a mode.
    struct stat estado;
    return ::stat(QFile::encodeName(caminho).constData(), &estado) == 0 ? int(estado.st_mode & 0777) : -1;
}

// The names of the files of `pasta` that were opened while `acao` ran, as the kernel tells it.
QStringList abertosDurante(const QString &pasta, const std::function<void()> &acao)
{
    // The watch is in place before acao runs, and the kernel queues the events meanwhile, so they
    // can be collected afterwards. Non-blocking mode is what lets the reading loop end: with the
    // queue empty, read() returns -1 instead of waiting for another event.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch covers the entries directly in pasta, not those of folders below it. It reports
    // opening and reading; asking for a file's attributes with stat() raises neither event, so
    // such a look does not count as opening.
    if (fd < 0 || inotify_add_watch(fd, QFile::encodeName(pasta).constData(), IN_OPEN | IN_ACCESS) < 0)
        qFatal("cannot watch %s", qPrintable(pasta));
    acao();
    QStringList nomes;
    // The buffer is read through inotify_event pointers, hence its alignment. It holds many events
    // at a time, and the outer loop goes on until the queue is empty.
    alignas(inotify_event) char eventos[16 * 1024];
    for (ssize_t lidos; (lidos = ::read(fd, eventos, sizeof eventos)) > 0;)
        for (const char *p = eventos; p < eventos + lidos;) {
            // Events vary in length: a fixed head, then len bytes of name padded with NULs. The
            // name ends at its first NUL, and the step forward has to count the padding too.
            const auto *evento = reinterpret_cast<const inotify_event *>(p);
            // An event about the watched folder itself carries no name and is left out. A file
            // both opened and read gives its name more than once.
            if (evento->len > 0)
                nomes << QFile::decodeName(evento->name);
            p += sizeof(inotify_event) + evento->len;
        }
    ::close(fd);
    // An empty list means that no entry of the folder was opened or read during the action.
    return nomes;
}

// Another user's program loading the contact list again and again on a connection of its own, as
// long as it lives; it keeps how long the slowest load took and how many contacts each one saw.
class OutroUsuario
{
public:
    // The thread starts inside the constructor, so reading is under way at once. It runs a member
    // function of this object, which must therefore stay in place until the thread has been
    // joined.
    explicit OutroUsuario(const QString &caminho) : m_caminho(caminho), m_linha([this] { ler(); }) {}
    // Joining here covers a test that returns early from a failed check; destroying a std::thread
    // that is still joinable would end the program.
    ~OutroUsuario() { parar(); }
    // Asks the loop to finish and waits for it. It can be called again, as the destructor does
    // after an explicit call, because a joined thread is no longer joinable. A load in progress is
    // completed first.
    void parar()
    {
        // The flag is atomic since it is written here and read by the other thread. The plain
        // fields need no lock, because join() makes the thread's writes visible to whoever reads
        // them afterwards.
        m_parar = true;
        if (m_linha.joinable())
            m_linha.join();
    }
    // Valid once stopped.
    int leituras = 0;
    // In milliseconds, and it covers the query and the fetching of every row, so time spent
    // waiting for a lock at either point counts.
    qint64 maisLenta = 0;
    // A set, so thousands of equal loads leave one entry. A load that saw part of an import would
    // leave a number of its own.
    QSet<int> contagens;
    QString erro;

private:
    // Qt wants a database connection used in the thread that created it, so it is added, opened,
    // queried and removed within this function.
    void ler()
    {
        // The connection name is fixed, and Qt keeps names in one list for the whole process, so
        // two of these objects cannot run at once.
        const QString nome = QStringLiteral("outro-usuario");
        {
            // The inner block ends the lives of db and of the query before removeDatabase() is
            // called below; Qt warns about a connection still in use if either outlives it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(m_caminho);
            // With this wait a locked file makes a load slow, up to about five seconds, before it
            // makes it fail. A lock held too long therefore shows up in maisLenta first and in
            // erro after that.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            QSqlQuery q(db);
            if (!db.open())
                erro = db.lastError().text();
            // The first failure ends the loop and keeps its text, so erro tells the original
            // cause.
            while (erro.isEmpty() && !m_parar) {
                QElapsedTimer relogio;
                relogio.start();
                int linhas = 0;
                if (q.exec(QStringLiteral("SELECT nome, cidade FROM agenda ORDER BY ordem_nome")))
                    while (q.next())
                        ++linhas;
                // Asked after the rows are fetched, so it catches a query that did not start as
                // well as one that broke off midway, where next() just returns false.
                if (q.lastError().isValid())
                    erro = q.lastError().text();
                maisLenta = qMax(maisLenta, relogio.elapsed());
                contagens.insert(linhas);
                ++leituras;
            }
        }
        QSqlDatabase::removeDatabase(nome);
    }

    // Members are initialised in the order they are declared. The path and the flag have to come
    // before the thread, which starts using both as soon as it is constructed.
    QString m_caminho;
    std::atomic<bool> m_parar = false;
    std::thread m_linha;
};

// Cards written by our own writer for one stored row.
QByteArray cartao(const ContatoGravado &c, const QByteArray &foto = {})
{
    // The picture's format is passed only along with a picture; without one both are empty.
    QByteArray saida;
    escreverCartao(saida, c, foto, foto.isEmpty() ? QByteArray() : QByteArray("PNG"));
    return saida;
}

} // namespace

// The folder lasts as long as this object, so files written by one test, or by one row of a table,
// are still there for the next. Tests that copy to or count files in a folder either clear it
// first or give each row a folder of its own.
class tst_contacts_import : public QObject
{
    Q_OBJECT

    QTemporaryDir pasta;

private slots:
    // Clearing before as well as after means a test does not depend on how the one before it
    // ended, since a failed check returns from the test at once.
    void init() { Ambiente::limpar(); }
    void cleanup() { Ambiente::limpar(); }

    // Qt Test finds tests as private slots and runs them as declared. A slot named like a test
    // plus "_data" fills its table, and the test then runs once for each row, with init() and
    // cleanup() around every run.
    void lerArquivos_data();
    void lerArquivos();
    void cartoesQuebrados();
    void nulosNaoSaoGuardados();
    void limitesDeTamanho();
    void datas_data();
    void datas();
    void dobrarSemCortarUtf8_data();
    void dobrarSemCortarUtf8();
    void escreverEReler();
    void importarGrava();
    void fotoLigada();
    void gruposSemDiferencaDeCaixa();
    void repetidosSaoPulados();
    void muitosContatosNaOrdemDoArquivo();
    void cancelarNaoGravaNada_data();
    void cancelarNaoGravaNada();
    void aniversariosNoMesCerto();
    void cartoesLidos_data();
    void cartoesLidos();
    void semCampoProprio_data();
    void semCampoProprio();
    void contagemDosSemCampo();
    void codificacoes_data();
    void codificacoes();
    void fotoWebp();
    void csvLido_data();
    void csvLido();
    void aspasSemFim_data();
    void aspasSemFim();
    void repetidosPorTelefone_data();
    void repetidosPorTelefone();
    void linhasIlegiveisListadas_data();
    void linhasIlegiveisListadas();
    void outrosLeemDuranteImportacao();
    void fotoLigadaSoDaPasta_data();
    void fotoLigadaSoDaPasta();
    void modoDasFotos_data();
    void modoDasFotos();
    void fotosLidasAntesDeGravar();
};

// Expected readings of whole fixture files, one row per file. The strings follow the order of
// descrever(), and the line number is that of the entry's first line in the file.
void tst_contacts_import::lerArquivos_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QList<QStringList>>("esperado");
    // The size comes from the fixture itself, so replacing the picture file needs no change in the
    // expectations, as long as the files that embed it are made anew.
    const QString foto = QStringLiteral("foto=%1 bytes").arg(Ambiente::lerArquivo(fixture("foto.png")).size());

    // Both phones keep the punctuation they have in the file; nothing is normalised at this stage.
    // The nickname has no field and ends up in the notes under a label.
    QTest::newRow("2.1, quoted-printable Latin-1") << fixture("telefone-21.vcf") << QList<QStringList>{
        {"nome=João Gonçalves", "nascimento=09/03/1975", "pais=Brasil", "estado=SP", "cidade=São Paulo",
         "bairro=Jardim Paulista", "endereco=Rua Estados Unidos, 1500", "cep=01427-001", "telefone=(11) 3333-4444",
         "celular=+55 11 98765-4321", "email=joao@exemplo.com.br",
         "adicionais=Conheci na reunião de condomínio.\nPrefere ligação à tarde.", "tipo=f", "linha=1"},
        {"nome=Beatriz Andrade", "nascimento=29/02/1988", "telefone=(21) 2555-0101", "email=bia.andrade@exemplo.com",
         "adicionais=Apelido: Bia", "tipo=f", "linha=13"},
    };
    // A birthday without a year is given the year 1604, so 17 May reads as 17/05/1604. The first
    // category becomes the group and the second goes to the notes as "Grupo: família". The second
    // entry is a company, told by "tipo=j".
    QTest::newRow("3.0, folded, escaped, photo, company") << fixture("agenda-30.vcf") << QList<QStringList>{
        {"nome=Dra. Letícia Maria Simões", "grupo=médicos", "nascimento=17/05/1604", "pais=Brasil", "estado=MG",
         "cidade=Belo Horizonte", "bairro=Savassi", "endereco=Rua Pernambuco, 1000; apto 302", "cep=30130-150",
         "telefone=(31) 3222-1100", "celular=(31) 99876-5432",
         "site=https://www.clinicasimoes.com.br/equipe/leticia-maria-simoes", "email=leticia@clinicasimoes.com.br",
         "adicionais=Atende às terças e quintas.\nConvênio: Unimed, Bradesco.\nEmpresa: Clínica Simões\n"
         "Departamento: Pediatria\nGrupo: família",
         "tipo=f", foto, "linha=1"},
        {"nome=Padaria Pão Quente Ltda.", "grupo=Fornecedores", "telefone=(41) 3030-2020", "tipo=j", "linha=21"},
    };
    QTest::newRow("4.0, tel: addresses, data: photo") << fixture("contato-40.vcf") << QList<QStringList>{
        {"nome=Vinícius de Araújo", "nascimento=17/05/1980", "pais=Brasil", "estado=RS", "cidade=Porto Alegre",
         "endereco=Av. Ipiranga, 6681", "cep=90619-900", "telefone=+55-51-3311-2233", "celular=+55-51-99111-2233",
         "email=vinicius@exemplo.org", "tipo=f", foto, "linha=1"},
    };
    // The first value of a kind takes the field and the rest become labelled lines after the
    // card's own notes. The fax of the second card does not become its telephone, even though it
    // has no other number.
    QTest::newRow("values without a field, a fax alone") << fixture("varios-valores.vcf") << QList<QStringList>{
        {"nome=Renata Tenório", "grupo=Clientes", "pais=Brasil", "estado=SP", "cidade=São Paulo",
         "endereco=Av. Paulista, 900\n12º andar", "cep=01310-100", "telefone=(11) 3000-0003", "celular=(11) 98000-0002",
         "site=https://alfa.com.br", "email=renata@alfa.com.br",
         "adicionais=Ligar após as 14h.\nReunião mensal.\nEmpresa: Construtora Alfa\nDepartamento: Obras\n"
         "Cargo: Engenheira civil\nApelido: Rê\nFax (trabalho): (11) 3000-0001\nTelefone (casa): (11) 3000-0004\n"
         "Celular: (11) 98000-0005\nE-mail (casa): renata@casa.com.br\n"
         "Endereço (casa): Rua das Flores, 5, Santos, SP, 11000-000, Brasil\nSite (casa): https://renata.blog.br\n"
         "Mensageiro (Skype): renata.tenorio\nAniversário de casamento: 20/10/2012\nGrupo: Engenharia",
         "tipo=f", foto, "linha=1"},
        {"nome=Gráfica Rápida", "adicionais=Só recebe pedidos por fax, com o \"carimbo\" da empresa.\nFax: (21) 2000-0000",
         "tipo=j", "linha=25"},
    };
    QTest::newRow("Google CSV, quoted separators and line breaks") << fixture("google.csv") << QList<QStringList>{
        {"nome=Márcia Brandão", "grupo=Amigos", "nascimento=23/11/1990", "pais=Brasil", "estado=PE", "cidade=Recife",
         "bairro=Boa Vista", "endereco=Rua da Aurora, 325", "cep=50050-000", "telefone=(81) 3444-5555",
         "celular=+55 81 98888-7777", "email=marcia.brandao@gmail.com",
         "adicionais=Amiga da faculdade, turma de 2010.\nTem um gato chamado \"Sushi\".\nE-mail (casa): marcia@trabalho.com",
         "tipo=f", "linha=2"},
        {"nome=Oficina do Zé", "estado=GO", "cidade=Goiânia", "telefone=(62) 3212-0000",
         "site=www.oficinadoze.com.br", "tipo=j", "linha=4"},
        {"nome=Caio Ribeiro", "grupo=amigos", "nascimento=04/08/1604", "email=caio.ribeiro@gmail.com", "tipo=f",
         "linha=5"},
        {"adicionais=Só uma nota, sem nome", "tipo=f", "ilegivel", "linha=6"},
    };
    // The separator is a semicolon here, and the quoted address contains one too, which must stay
    // inside its field. The accented letters show that the bytes were not taken for UTF-8.
    QTest::newRow("Outlook CSV, Windows-1252 and ;") << fixture("outlook-1252.csv") << QList<QStringList>{
        {"nome=Antônio Magalhães", "grupo=Família", "nascimento=17/05/1962", "pais=Brasil", "estado=CE",
         "cidade=Fortaleza", "endereco=Av. Beira Mar; 3980", "cep=60165-121", "telefone=(85) 3266-1122",
         "celular=(85) 99777-6655", "email=antonio.magalhaes@exemplo.com.br", "adicionais=Sócio; prefere e-mail",
         "tipo=f", "linha=2"},
        {"nome=Débora Falcão", "nascimento=02/12/1999", "estado=AL", "cidade=Maceió", "email=debora@exemplo.com",
         "tipo=f", "linha=3"},
    };
}

void tst_contacts_import::lerArquivos()
{
    QFETCH(QString, arquivo);
    QFETCH(QList<QStringList>, esperado);
    const QList<QStringList> lidos = lerArquivoDeContatos(arquivo);
    // A failed check returns from the test, so the loop below cannot index past the end of either
    // list. Comparing entry by entry also makes the report point at the one that differs.
    QCOMPARE(lidos.size(), esperado.size());
    for (int i = 0; i < lidos.size(); ++i)
        QCOMPARE(lidos[i], esperado[i]);
}

// Covers cards that cannot be stored and the reader's way back to the next good one. An unreadable
// entry is still returned, with its line, because the user is later told where it starts.
void tst_contacts_import::cartoesQuebrados()
{
    // A card without a name, and one the file ends inside of, are unreadable; the good one is read.
    const QList<QStringList> lidos = lerArquivoDeContatos(fixture("quebrado.vcf"));
    // The card without a name keeps the phone that was read from it, while the one cut off by the
    // end of the file is returned with none of its values.
    QCOMPARE(lidos, (QList<QStringList>{
                        {"nome=Érica Estêvão", "email=erica@exemplo.com", "tipo=f", "linha=1"},
                        {"telefone=(11) 5555-0000", "tipo=f", "ilegivel", "linha=6"},
                        {"tipo=f", "ilegivel", "linha=10"},
                    }));

    // A card that lacks its END gives way to the next card, which is still read.
    QBuffer semFim;
    semFim.setData("BEGIN:VCARD\nFN:Ana\nBEGIN:VCARD\nFN:Bruno\nEND:VCARD\n");
    semFim.open(QIODevice::ReadOnly);
    LeitorVcard leitor(semFim);
    QCOMPARE(lerTodos(leitor), (QList<QStringList>{{"tipo=f", "ilegivel", "linha=1"}, {"nome=Bruno", "tipo=f", "linha=3"}}));
}

// Follows NULs through the whole import, into the name, the notes and a value that is moved to the
// notes.
void tst_contacts_import::nulosNaoSaoGuardados()
{
    // A NUL inside a value, as a broken program writes it, is dropped as a text box drops it.
    QTemporaryDir pasta;
    // The length has to be given, since the text contains NULs and a plain conversion from a C
    // string would stop at the first. It must be kept in step with the text: the five lines have
    // 13, 9, 14, 14 and 11 bytes, 61 in all.
    const ResultadoImportacao r = importarBytes(QByteArray("BEGIN:VCARD\r\nFN:An\0a\r\nNOTE:nota\0 \0\r\n"
                                                           "ORG:Empresa\0\r\nEND:VCARD\r\n", 61),
                                                pasta.filePath(QStringLiteral("fotos")));
    QCOMPARE(r.importados, 1);
    // The blank after "nota" is the one that stood between the two NULs, and the blank at the very
    // end is the one stored after a text. Everything else of the NULs is gone.
    QCOMPARE(Ambiente::ler(QStringLiteral("select nome || '|' || adicionais from agenda")).toString(),
             QStringLiteral("Ana|nota \nEmpresa: Empresa "));
}

// Exercises three size limits: a vCard line, a picture and a CSV record. In each case the entry
// after the oversized part must still be read, with the right line number.
void tst_contacts_import::limitesDeTamanho()
{
    // An endless line is cut and its card refused, without holding the line; the next card is read.
    QByteArray enorme = "BEGIN:VCARD\r\nFN:Grande\r\nNOTE:";
    // Ten bytes past the limit as the reader publishes it, so the test follows a change of that
    // constant.
    enorme += QByteArray(LeitorVcard::LimiteLinha + 10, 'x');
    enorme += "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Pequeno\r\nEND:VCARD\r\n";
    QBuffer vcard(&enorme);
    vcard.open(QIODevice::ReadOnly);
    LeitorVcard leitor(vcard);
    QCOMPARE(lerTodos(leitor), (QList<QStringList>{{"tipo=f", "ilegivel", "linha=1"}, {"nome=Pequeno", "tipo=f", "linha=5"}}));

    // A picture over the limit leaves out the picture, not the card, folded or not.
    for (const QByteArray &quebra : {QByteArray(), QByteArray("\r\n ")}) {
        QByteArray foto = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Com foto enorme\r\nPHOTO;ENCODING=b;TYPE=PNG:";
        // Nine blocks of 1 MiB of base64 text. "A" is a valid base64 letter, so it is the size and
        // not the spelling that this value has wrong; decoded it would be 6.75 MiB.
        for (int i = 0; i < 9; ++i)
            foto += QByteArray(1024 * 1024, 'A') + quebra;
        foto += "\r\nEMAIL:foto@exemplo.com\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Pequeno\r\nEND:VCARD\r\n";
        QBuffer comFoto(&foto);
        comFoto.open(QIODevice::ReadOnly);
        LeitorVcard leitorFoto(comFoto);
        const int depois = quebra.isEmpty() ? 7 : 16;
        QCOMPARE(lerTodos(leitorFoto), (QList<QStringList>{{"nome=Com foto enorme", "email=foto@exemplo.com", "tipo=f", "linha=1"},
                                                         {"nome=Pequeno", "tipo=f", QStringLiteral("linha=%1").arg(depois)}}));
    }

    // A quote never closed breaks its own line only, however far the file goes on: the line after
    // it, within the record's limit, is a record of its own.
    QByteArray csv = "Name,Notes\nAna,\"sem fim\n";
    // This line is exactly as long as a record may be and has no line break after it. Read on its
    // own it is still accepted; taken together with the open quote before it, it would be over the
    // limit.
    csv += QByteArray(LeitorCsv::LimiteRegistro, 'y');
    QBuffer entrada(&csv);
    entrada.open(QIODevice::ReadOnly);
    LeitorCsv csvLeitor(entrada);
    QVERIFY(csvLeitor.cabecalhoValido());
    QCOMPARE(lerTodos(csvLeitor), (QList<QStringList>{{"tipo=f", "ilegivel", "linha=2"},
                                                    {"nome=" + QString(LeitorCsv::LimiteRegistro, u'y'), "tipo=f", "linha=3"}}));
}

// Texts as they appear in contact files, with the date each must give. An invalid QDate stands for
// a text that is no date.
void tst_contacts_import::datas_data()
{
    QTest::addColumn<QByteArray>("texto");
    QTest::addColumn<QDate>("data");
    QTest::newRow("yyyy-mm-dd") << QByteArray("1980-05-17") << QDate(1980, 5, 17);
    QTest::newRow("yyyymmdd") << QByteArray("19800517") << QDate(1980, 5, 17);
    QTest::newRow("with a time") << QByteArray("1980-05-17T00:00:00Z") << QDate(1980, 5, 17);
    // Without a year the date gets Textos::AnoSemAno, which stands for "year unknown" and has to
    // be told apart from real years when it is shown or exported.
    QTest::newRow("--mm-dd") << QByteArray("--05-17") << QDate(Textos::AnoSemAno, 5, 17);
    QTest::newRow("--mmdd") << QByteArray("--0517") << QDate(Textos::AnoSemAno, 5, 17);
    QTest::newRow("29 February without a year") << QByteArray("--02-29") << QDate(Textos::AnoSemAno, 2, 29);
    // 1981 is not a leap year, so the text is well formed but names a day that does not exist.
    QTest::newRow("no such day") << QByteArray("1981-02-29") << QDate();
    QTest::newRow("text") << QByteArray("circa 1800") << QDate();
    QTest::newRow("empty") << QByteArray("") << QDate();
}

// Checks reading, then both ways of writing the result: day first for the screen, year first for
// the database. The year-first form also makes stored dates sort by time.
void tst_contacts_import::datas()
{
    QFETCH(QByteArray, texto);
    QFETCH(QDate, data);
    QCOMPARE(Textos::lerDataContato(texto), data);
    // Written by hand as Qt's own formats would write it, a year of fewer digits padded too.
    const auto comoQt = [](const QDate &d, const char *formato) {
        return d.isValid() ? d.toString(QString::fromLatin1(formato)) : QString();
    };
    QCOMPARE(Textos::dataTela(data), comoQt(data, "dd/MM/yyyy"));
    QCOMPARE(Textos::dataBanco(data), comoQt(data, "yyyy/MM/dd"));
    // Year 987 must come out with four digits, as 09/01/0987 and 0987/01/09. For rows without a
    // date the year is 0, which QDate does not have, so this date is invalid as well and gives
    // empty texts.
    const QDate antiga(data.isValid() ? 987 : 0, 1, 9);
    QCOMPARE(Textos::dataTela(antiga), comoQt(antiga, "dd/MM/yyyy"));
    QCOMPARE(Textos::dataBanco(antiga), comoQt(antiga, "yyyy/MM/dd"));
}

// Values chosen by how many bytes their characters take in UTF-8, since a folded line is limited
// in bytes and not in characters.
void tst_contacts_import::dobrarSemCortarUtf8_data()
{
    QTest::addColumn<QString>("valor");
    QTest::newRow("ascii") << QString(200, u'a');
    // "NOTE:x" takes six bytes, so the first line has room for 34 two-byte letters, up to byte 74.
    // The next one would cover bytes 75 and 76, and has to go to the following line whole.
    QTest::newRow("two-byte letters across the limit") << QStringLiteral("x") + QString(120, u'ç');
    // Seven bytes come before the signs here, so 22 of three bytes each end at byte 73 and the two
    // bytes left cannot be used.
    QTest::newRow("three-byte signs") << QStringLiteral("ab") + QString(90, QChar(0x20AC));
    // Eight bytes and 16 signs of four bytes make 72; the 17th would reach 76.
    QTest::newRow("four-byte signs") << QStringLiteral("abc") + QString::fromUcs4(U"😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀");
    QTest::newRow("short") << QStringLiteral("Olá");
}

// Folds a line, checks each piece and puts the pieces back together. The result must be the
// original byte for byte, so a fold that dropped or doubled anything would show.
void tst_contacts_import::dobrarSemCortarUtf8()
{
    QFETCH(QString, valor);
    const QByteArray linha = "NOTE:" + valor.toUtf8();
    QByteArray saida;
    dobrarLinha(saida, linha);
    QVERIFY(saida.endsWith("\r\n"));
    // The closing CR LF is taken off first, so the split gives no empty piece at the end.
    // Splitting at the line feed leaves the carriage return on every piece but the last, which the
    // loop checks and removes.
    const QList<QByteArray> fisicas = saida.chopped(2).split('\n');
    QByteArray unida;
    for (int i = 0; i < fisicas.size(); ++i) {
        QByteArray f = fisicas[i];
        if (i + 1 < fisicas.size()) {
            QVERIFY(f.endsWith('\r'));
            f.chop(1);
        }
        // The limit of 75 bytes counts the leading blank of a continuation line but not the line
        // break, hence the check after the CR is cut and before the blank is.
        QVERIFY2(f.size() <= 75, f.constData());
        if (i > 0) {
            QVERIFY(f.startsWith(' '));
            // The blank belongs to the fold and not to the value, so it is removed before joining.
            f.remove(0, 1);
        }
        // Each physical line is valid UTF-8 on its own.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString texto = utf8.decode(f);
        QVERIFY(!utf8.hasError());
        unida += f;
    }
    QCOMPARE(unida, linha);
}

// Writes a stored row as a card, checks the text, and reads it back with the import's own reader.
// It guards the agreement between the two sides: what is escaped, folded or marked on export must
// come back as the same values.
void tst_contacts_import::escreverEReler()
{
    // Has every character a vCard text must escape (comma, semicolon, backslash, line break) and
    // enough letters after them to force a fold.
    const QByteArray nota = "Linha um, com vírgula; e ponto e vírgula\\ barra\nLinha dois " + QByteArray(100, 'z') + ' ';
    // The values are given by position, so they must follow the order of the record's fields. Most
    // end in the blank that the database keeps after a text. The last one is a view of nota, which
    // has to live as long as the view is used.
    const ContatoGravado gravado{"Ana Maria da Silva", "Família ", "f", "123.456.789-00 ", "1604/02/29 ", "Brasil ",
                                 "PE ", "Olinda ", "Carmo ", "Rua do Amparo, 12; fundos ", "53020-000 ",
                                 "(81) 3333-4444 ", "(81) 99999-8888 ", "ana@exemplo.com.br ", "www.exemplo.com.br ",
                                 QUtf8StringView(nota)};
    const QByteArray foto = Ambiente::lerArquivo(fixture("foto.png"));
    const QByteArray texto = cartao(gravado, foto);
    // The full name goes into FN as it is. For N the last word is taken as the family name and the
    // words before it as the given name, so "Ana Maria da Silva" becomes "Silva;Ana Maria da".
    QVERIFY(texto.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Maria da Silva\r\nN:Silva;Ana Maria da;;;\r\n"));
    QVERIFY(texto.contains("\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-02-29\r\n"));
    // The line break turns into a backslash and an "n", so the note is one logical line that can
    // then be folded.
    QVERIFY(texto.contains("\r\nNOTE:Linha um\\, com vírgula\\; e ponto e vírgula\\\\ barra\\nLinha dois zzz"));
    // No line may end in a blank, which shows that the padding blank of the stored texts is left
    // out of the card.
    QVERIFY(!texto.contains(" \r\n"));
    // The record knows a mobile for one; where the other phone or the address belongs it does not know.
    QVERIFY(texto.contains("\r\nTEL;TYPE=VOICE:(81) 3333-4444\r\nTEL;TYPE=CELL:(81) 99999-8888\r\n"));
    QVERIFY(texto.contains("\r\nADR:;Carmo;Rua do Amparo\\, 12\\; fundos;Olinda;PE;53020-000;Brasil\r\n"));
    QVERIFY(!texto.contains("HOME") && !texto.contains("WORK"));
    // Splitting at the line feed leaves the carriage return in place, so 76 here is the limit of
    // 75 bytes plus that one.
    for (const QByteArray &linha : texto.split('\n'))
        QVERIFY(linha.size() <= 76);

    QBuffer entrada;
    entrada.setData(texto);
    entrada.open(QIODevice::ReadOnly);
    LeitorVcard leitor(entrada);
    ContatoLido lido;
    QVERIFY(leitor.proximo(lido));
    QCOMPARE(descrever(lido), (QStringList{
                                  "nome=Ana Maria da Silva", "grupo=Família", "cpf=123.456.789-00",
                                  "nascimento=29/02/1604", "pais=Brasil", "estado=PE", "cidade=Olinda",
                                  "bairro=Carmo", "endereco=Rua do Amparo, 12; fundos", "cep=53020-000",
                                  "telefone=(81) 3333-4444", "celular=(81) 99999-8888", "site=www.exemplo.com.br",
                                  "email=ana@exemplo.com.br", "adicionais=" + QString::fromUtf8(nota).trimmed(),
                                  "tipo=f", QStringLiteral("foto=%1 bytes").arg(foto.size()), "linha=1"}));
    // The list above gives just the picture's size; here its bytes are compared.
    QCOMPARE(lido.foto, foto);
    // The text holds a single card, so a second call must find nothing more.
    QVERIFY(!leitor.proximo(lido));

    // A company keeps its type: only its organisation names it.
    const ContatoGravado empresa{"Padaria Pão Quente", " ", "j", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " "};
    // QBuffer ignores setData() while it is open, so the buffer is closed before it gets the
    // second card. Opening it again also puts it back at the start.
    entrada.close();
    entrada.setData(cartao(empresa));
    entrada.open(QIODevice::ReadOnly);
    LeitorVcard outro(entrada);
    QCOMPARE(lerTodos(outro), (QList<QStringList>{{"nome=Padaria Pão Quente", "tipo=j", "linha=1"}}));
}

// Checks the columns a card fills, one by one. The trailing blank is part of the stored form:
// other parts of these tests insert and compare texts with it, and a column without a value holds
// a single blank.
void tst_contacts_import::importarGrava()
{
    const QString fotos = pasta.path() + QStringLiteral("/fotos");
    const ResultadoImportacao r = importar(fixture("agenda-30.vcf"), fotos);
    QVERIFY(r.erro.isEmpty());
    QCOMPARE(r.importados, 2);
    // Stored in the editor's encodings: the name trimmed, every other text trimmed with one blank.
    const QString leticia = QStringLiteral("Dra. Letícia Maria Simões");
    QCOMPARE(valor(leticia, "grupo"), QStringLiteral("médicos "));
    QCOMPARE(valor(leticia, "nascimento"), QStringLiteral("1604/05/17 "));
    QCOMPARE(valor(leticia, "endereco"), QStringLiteral("Rua Pernambuco, 1000; apto 302 "));
    // The column names mislead: "tel" holds the postal code, "tel2" the telephone and "cel" the
    // mobile.
    QCOMPARE(valor(leticia, "tel"), QStringLiteral("30130-150 "));
    QCOMPARE(valor(leticia, "tel2"), QStringLiteral("(31) 3222-1100 "));
    QCOMPARE(valor(leticia, "cel"), QStringLiteral("(31) 99876-5432 "));
    QCOMPARE(valor(leticia, "cpf"), QStringLiteral(" "));
    QCOMPARE(valor(leticia, "adicionais"), QStringLiteral("Atende às terças e quintas.\nConvênio: Unimed, Bradesco.\n"
                                                          "Empresa: Clínica Simões\nDepartamento: Pediatria\nGrupo: família "));
    QCOMPARE(valor(leticia, "tipo"), QStringLiteral("f"));
    QCOMPARE(valor(QStringLiteral("Padaria Pão Quente Ltda."), "tipo"), QStringLiteral("j"));
    // Unlike the text columns, the picture's column stays empty, with no blank, when there is no
    // picture.
    QCOMPARE(valor(QStringLiteral("Padaria Pão Quente Ltda."), "local"), QString());
    // The photo is a file of the data folder, byte for byte.
    const QString local = valor(leticia, "local");
    QCOMPARE(fotoGuardada(local, fotos), Ambiente::lerArquivo(fixture("foto.png")));
    // Both new groups exist.
    QCOMPARE(Ambiente::lerColuna(QStringLiteral("SELECT nome FROM grupo ORDER BY nome")), QStringList({"Fornecedores", "médicos"}));
}

// Links are tried as an encoded file: address, a bare path, a web address, a file that is no
// picture, a missing file and a relative address. The card file lies in the same folder as the
// picture, which matters because a link out of that folder is not followed, as
// fotoLigadaSoDaPasta() shows.
void tst_contacts_import::fotoLigada()
{
    // A picture linked as a file of this machine is copied into the pictures folder; a web address is
    // never fetched, and a link to no picture leaves the contact without one.
    const QString origem = pasta.path() + QStringLiteral("/minha foto.png");
    // QFile::copy() does not replace an existing file, so one left over would make the copy fail.
    QFile::remove(origem);
    QVERIFY(QFile::copy(fixture("foto.png"), origem));
    const QString texto = pasta.path() + QStringLiteral("/nota.png");
    QFile nota(texto);
    QVERIFY(nota.open(QIODevice::WriteOnly));
    // The name ends in .png but the content is text, so a check of the name alone would let this
    // file in.
    nota.write("não é uma imagem");
    nota.close();
    auto cartaoCom = [](const char *nome, const QString &foto) {
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + QByteArray(nome) + "\r\n" + foto.toUtf8() + "\r\nEND:VCARD\r\n";
    };
    // The file name contains a blank, written here as %20. The next card gives the same path with
    // the blank as it is, and both must find the file.
    QByteArray arquivo = cartaoCom("Endereço file", "PHOTO;VALUE=uri:" + QUrl::fromLocalFile(origem).toString(QUrl::FullyEncoded));
    arquivo += cartaoCom("Caminho", "PHOTO;VALUE=URL:" + origem);
    arquivo += cartaoCom("Na rede", QStringLiteral("PHOTO;VALUE=uri:https://exemplo.com/foto.png"));
    arquivo += cartaoCom("Sem imagem", "PHOTO;VALUE=uri:" + QUrl::fromLocalFile(texto).toString());
    arquivo += cartaoCom("Sumida", "PHOTO;VALUE=uri:" + QUrl::fromLocalFile(pasta.path() + QStringLiteral("/nada.png")).toString());
    // A relative file: address is refused, even though it could be meant for a file beside the
    // card.
    arquivo += cartaoCom("Relativo", QStringLiteral("PHOTO;VALUE=uri:file:foto.png"));
    const QString caminho = pasta.path() + QStringLiteral("/ligadas.vcf");
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(arquivo);
    f.close();

    const QString fotos = pasta.path() + QStringLiteral("/fotos");
    const ResultadoImportacao r = importar(caminho, fotos);
    // All six contacts are stored: a picture that cannot be taken over costs the contact its
    // picture and nothing else.
    QCOMPARE(r.importados, 6);
    for (const char *nome : {"Endereço file", "Caminho"}) {
        const QString local = valor(QString::fromUtf8(nome), "local");
        QCOMPARE(fotoGuardada(local, fotos), Ambiente::lerArquivo(fixture("foto.png")));
    }
    for (const char *nome : {"Na rede", "Sem imagem", "Sumida", "Relativo"})
        QVERIFY2(valor(QString::fromUtf8(nome), "local").isEmpty(), nome);
}

// Group names are compared without regard to case, and the spelling stored first wins. Both
// contacts of the file get "AMIGOS", though the file writes the name in two other ways.
void tst_contacts_import::gruposSemDiferencaDeCaixa()
{
    Ambiente::executar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('AMIGOS')"));
    const ResultadoImportacao r = importar(fixture("google.csv"), pasta.path());
    // The file has four entries; the one with a note and no name is not stored.
    QCOMPARE(r.importados, 3);
    // "Amigos" and "amigos" are the group that exists already.
    QCOMPARE(Ambiente::ler(QStringLiteral("SELECT count(*) FROM grupo")).toInt(), 1);
    QCOMPARE(valor(QStringLiteral("Márcia Brandão"), "grupo"), QStringLiteral("AMIGOS "));
    QCOMPARE(valor(QStringLiteral("Caio Ribeiro"), "grupo"), QStringLiteral("AMIGOS "));
    QCOMPARE(valor(QStringLiteral("Oficina do Zé"), "grupo"), QStringLiteral(" "));

    // A byte order mark left before a label by another program is no part of the group's name: it
    // neither makes a second group nor breaks the import on the group's key.
    QByteArray csv("Name,Labels\nBeatriz Andrade,* myContacts ::: \xEF\xBB\xBF" "amigos\n");
    QBuffer entrada(&csv);
    entrada.open(QIODevice::ReadOnly);
    const ResultadoImportacao outro = importarArquivo(entrada, QString(), pasta.path());
    QVERIFY2(outro.erro.isEmpty(), qPrintable(outro.erro));
    QCOMPARE(outro.importados, 1);
    QCOMPARE(Ambiente::ler(QStringLiteral("SELECT count(*) FROM grupo")).toInt(), 1);
    QCOMPARE(valor(QStringLiteral("Beatriz Andrade"), "grupo"), QStringLiteral("AMIGOS "));
}

// A contact counts as already there when the name matches and so does an e-mail or a phone. Each
// half is tried alone: matching by phone, matching by e-mail, and a name with nothing else in
// common.
void tst_contacts_import::repetidosSaoPulados()
{
    // Same name with the same phone written otherwise, or the same e-mail in other case: already there.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, email, tel2, cel) VALUES"
                                      " ('joão gonçalves', ' ', ' ', '(11) 98765-4321 '),"
                                      " ('Beatriz Andrade', 'BIA.ANDRADE@exemplo.com ', ' ', ' '),"
                                      " ('Beatriz Andrade', 'outra@exemplo.com ', ' ', ' ')"));
    ResultadoImportacao r = importar(fixture("telefone-21.vcf"), pasta.path());
    QCOMPARE(r.importados, 0);
    QCOMPARE(r.existentes, 2);

    // A namesake with neither the e-mail nor a phone in common is another person.
    Ambiente::limpar();
    // The stored number ends in 0199 and the card's in 0101, so neither value matches and both
    // cards are new.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, email, tel2, cel) VALUES"
                                      " ('Beatriz Andrade', 'outra@exemplo.com ', '(21) 2555-0199 ', ' ')"));
    r = importar(fixture("telefone-21.vcf"), pasta.path());
    QCOMPARE(r.importados, 2);

    // Importing the same file again adds nothing.
    r = importar(fixture("telefone-21.vcf"), pasta.path());
    QCOMPARE(r.importados, 0);
    QCOMPARE(r.existentes, 2);
    QCOMPARE(mensagemImportacao(r), QStringLiteral("0 contatos importados, 2 já existiam, 0 não puderam ser lidos."));
    // The namesake inserted above plus the two contacts of the first import; the second import
    // added no row.
    QCOMPARE(Ambiente::ler(QStringLiteral("SELECT count(*) FROM agenda")).toInt(), 3);
}

// Builds a file whose expected outcome can be worked out from the card's number: name, e-mail and
// group all derive from i, so each stored row can be checked by itself.
void tst_contacts_import::muitosContatosNaOrdemDoArquivo()
{
    // Thousands of cards: every one stored once, in the file's order, the repeated and the broken
    // ones told apart wherever they fall in it.
    constexpr int Quantos = 3000;
    QByteArray arquivo;
    QStringList esperados;
    int linha = 1;
    for (int i = 0; i < Quantos; ++i) {
        const QByteArray nome = "Contato " + QByteArray::number(i);
        // One card in the middle has no name. It takes four lines instead of six and is not among
        // the expected names.
        if (i == 2001) {
            arquivo += "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:ninguem@exemplo.com\r\nEND:VCARD\r\n";
            linha += 4;
            continue;
        }
        // The last card repeats the tenth, with its e-mail in other letters.
        const QByteArray email = (i == Quantos - 1 ? QByteArray("C9") : "c" + QByteArray::number(i)) + "@exemplo.com";
        arquivo += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + (i == Quantos - 1 ? QByteArray("Contato 9") : nome)
                   + "\r\nEMAIL:" + email + "\r\nCATEGORIES:Grupo " + QByteArray::number(i % 7) + "\r\nEND:VCARD\r\n";
        linha += 6;
        if (i != Quantos - 1)
            esperados << QString::fromUtf8(nome);
    }
    QBuffer entrada(&arquivo);
    entrada.open(QIODevice::ReadOnly);
    ConectarBanco();
    const ResultadoImportacao r = importarArquivo(entrada, QString(), pasta.path());
    QCOMPARE(r.importados, Quantos - 2);
    QCOMPARE(r.existentes, 1);
    QCOMPARE(r.linhasIlegiveis, QList<int>{2001 * 6 + 1});
    QSqlQuery q(Ambiente::arquivo());
    // Sorted by the row's key, so the list shows the order in which the contacts were stored. The
    // column name has an accent and is quoted for that reason.
    QVERIFY(q.exec(QStringLiteral("SELECT nome, email, grupo, chave_grupo, ordem_nome IS NOT NULL FROM agenda ORDER BY \"código\"")));
    QStringList nomes;
    bool chaves = true;
    while (q.next()) {
        // The number is taken back from the stored name, "Contato 42" giving 42, and tells what
        // the other columns of that row must hold.
        const int i = q.value(0).toString().section(u' ', 1).toInt();
        nomes << q.value(0).toString();
        // The comparisons are gathered into one flag and checked after the loop. The group's key
        // is the name in lower case without the blank: "Grupo 3 " is kept with "grupo 3".
        chaves = chaves && q.value(1).toString() == QStringLiteral("c%1@exemplo.com ").arg(i)
                 && q.value(2).toString() == QStringLiteral("Grupo %1 ").arg(i % 7)
                 && q.value(3).toString() == QStringLiteral("grupo %1").arg(i % 7) && q.value(4).toBool();
    }
    QCOMPARE(nomes, esperados);
    QVERIFY(chaves);
    QCOMPARE(Ambiente::ler(QStringLiteral("SELECT count(*) FROM grupo")).toInt(), 7);
}

void tst_contacts_import::cancelarNaoGravaNada_data()
{
    QTest::addColumn<int>("cartoes");
    QTest::addColumn<int>("nota");
    QTest::addColumn<bool>("naMetade"); // else at the first chance
    // Enough cards that reading runs well ahead of storing when the cancel comes.
    QTest::newRow("many small cards") << 5000 << 0 << true;
    // Each card weighs a quarter of a megabyte: reading ahead is bounded by size, not only by count.
    QTest::newRow("long notes") << 200 << 256 * 1024 << false;
}

// Cancels an import from its progress callback, then checks the rows, the groups, the pictures
// folder and how far the file had been read.
void tst_contacts_import::cancelarNaoGravaNada()
{
    QFETCH(int, cartoes);
    QFETCH(int, nota);
    QFETCH(bool, naMetade);
    QByteArray muitos;
    const QByteArray texto(nota, 'x');
    // Each card with a picture of its own; the first one's was there before.
    for (int i = 0; i < cartoes; ++i)
        muitos += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Contato " + QByteArray::number(i) + "\r\nNOTE:" + texto
                  + "\r\nCATEGORIES:Novo\r\nPHOTO;ENCODING=b;TYPE=PNG:" + fotoNumero(i).toBase64() + "\r\nEND:VCARD\r\n";
    const QString fotos = pasta.path() + QStringLiteral("/fotos-canceladas");
    // Both rows use this folder, and the count of one picture below needs it empty at the start.
    QDir(fotos).removeRecursively();
    QCOMPARE(importarBytes("BEGIN:VCARD\r\nFN:Antes\r\nPHOTO;ENCODING=b;TYPE=PNG:" + fotoNumero(0).toBase64() + "\r\nEND:VCARD\r\n",
                           fotos)
                 .importados,
             1);
    // Kept by name, so the comparison at the end notices a picture lost as well as one left
    // behind.
    const QStringList antes = fotosGuardadas(fotos);
    QCOMPARE(antes.size(), 1);
    QBuffer entrada(&muitos);
    entrada.open(QIODevice::ReadOnly);
    ConectarBanco();
    qint64 ultimo = 0;
    const ResultadoImportacao r = importarArquivo(entrada, QString(), fotos, [&](qint64 lidos) {
        ultimo = lidos;
        // Returning false cancels. With naMetade the import goes on until half the file has been
        // reported; without it the first call already answers false.
        return naMetade && lidos < muitos.size() / 2;
    });
    QVERIFY(r.cancelado);
    // The callback must have been called with some progress, and the last report must lie before
    // the end of the file, or the cancel came too late to show anything.
    QVERIFY(ultimo > 0 && ultimo < muitos.size());
    // Reading stopped soon after the cancel, well before the end of the file.
    QVERIFY2(entrada.pos() < muitos.size() / 4 * 3, qPrintable(QString::number(entrada.pos())));
    QCOMPARE(r.importados, 0);
    // One transaction: neither the contacts read before the cancel nor their group remain, nor the
    // pictures written for them; the one that was there before stays.
    QCOMPARE(Ambiente::ler(QStringLiteral("SELECT count(*) FROM agenda")).toInt(), 1);
    QCOMPARE(Ambiente::ler(QStringLiteral("SELECT count(*) FROM grupo")).toInt(), 0);
    QCOMPARE(fotosGuardadas(fotos), antes);
}

// Imports five files into the same data and looks for birthdays by month. The date is stored year
// first, so a swapped day and month would put a contact under the wrong month.
void tst_contacts_import::aniversariosNoMesCerto()
{
    for (const char *a : {"telefone-21.vcf", "agenda-30.vcf", "contato-40.vcf", "google.csv", "outlook-1252.csv"})
        importar(fixture(a), pasta.path());
    // The birthday list's query of a month, with and without a year in the file.
    auto doMes = [](int mes) {
        QSqlQuery q(Ambiente::arquivo());
        // In "1980/05/17 " only the month has a slash on both sides, so "%/05/%" cannot match a
        // day or a year. The month is padded to two digits to agree with the stored form.
        q.exec(QStringLiteral("select nome from agenda where nascimento like '%/%1/%' order by nome")
                   .arg(mes, 2, 10, QChar(u'0')));
        QStringList nomes;
        while (q.next())
            nomes << q.value(0).toString();
        return nomes;
    };
    // The three dates are 17 May of 1962, 1604 and 1980. The one without a known year is found
    // like the others.
    QCOMPARE(doMes(5), (QStringList{"Antônio Magalhães", "Dra. Letícia Maria Simões", "Vinícius de Araújo"}));
    QCOMPARE(doMes(8), QStringList{"Caio Ribeiro"});
    QCOMPARE(doMes(2), QStringList{"Beatriz Andrade"});
    QCOMPARE(doMes(12), QStringList{"Débora Falcão"});
}

// Single cards with one peculiarity each, and the whole entry expected from them.
void tst_contacts_import::cartoesLidos_data()
{
    QTest::addColumn<QByteArray>("cartao");
    QTest::addColumn<QStringList>("esperado");
    // The value ends in the two encoded bytes of "é", with nothing after them, so a decoder that
    // stops short of the last "=A9" would lose the letter.
    QTest::newRow("quoted-printable up to the last byte")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9\r\nEND:VCARD\r\n")
        << QStringList{"nome=José", "tipo=f", "linha=1"};
    // N lists family name, given name, further names, prefix and suffix; with no FN the name is
    // built as prefix, given, further, family and suffix.
    QTest::newRow("name parts in the order they are said")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Silva;Ana;Maria;Dra.;Jr.\r\nEND:VCARD\r\n")
        << QStringList{"nome=Dra. Ana Maria Silva Jr.", "tipo=f", "linha=1"};
    // Windows programs label their own code page so: 0x80 is the euro sign, 0x93 and 0x94 quotes.
    QTest::newRow("Latin-1 label read as Windows-1252")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ana\r\nNOTE;CHARSET=ISO-8859-1:Pre\x80o \x93" "bom\x94\r\nEND:VCARD\r\n")
        << QStringList{"nome=Ana", "adicionais=Pre€o “bom”", "tipo=f", "linha=1"};
    // A backslash before a quote is an escape and goes; before the "D" of the path it is no known
    // escape, so it stays as a character of the text.
    QTest::newRow("an escaped quote loses its backslash, a path keeps it")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nNOTE:Ele disse \\\"oi\\\" em C:\\Dados\r\nEND:VCARD\r\n")
        << QStringList{"nome=Ana", "adicionais=Ele disse \"oi\" em C:\\Dados", "tipo=f", "linha=1"};
    const QByteArray png = Ambiente::lerArquivo(fixture("foto.png"));
    const QString foto = QStringLiteral("foto=%1 bytes").arg(png.size());
    // The comma between the header of a data: address and its content is written as "\," here, and
    // must still be found as the separator.
    QTest::newRow("a data: picture whose comma is escaped")
        << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana\r\nPHOTO:data:image/png;base64\\," + png.toBase64() + "\r\nEND:VCARD\r\n"
        << QStringList{"nome=Ana", "tipo=f", foto, "linha=1"};
    QTest::newRow("a base64 picture without its ENCODING")
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nPHOTO;TYPE=PNG:" + png.toBase64() + "\r\nEND:VCARD\r\n"
        << QStringList{"nome=Ana", "tipo=f", foto, "linha=1"};
    // The type claims a PNG but the value is plain text. It gives no picture, and it is not added
    // to the notes either.
    QTest::newRow("text that is no picture stays none")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nPHOTO;TYPE=PNG:isto n\xC3\xA3o \xC3\xA9 uma foto\r\nEND:VCARD\r\n")
        << QStringList{"nome=Ana", "tipo=f", "linha=1"};
    // The same line ends in an address as in the notes, so an export gives them back as they were.
    QTest::newRow("quoted-printable line breaks in an address and a note")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ana\r\nADR;ENCODING=QUOTED-PRINTABLE:;;Rua A, 10=0D=0AFundos;Recife;PE;;\r\n"
                      "NOTE;ENCODING=QUOTED-PRINTABLE:um=0D=0Adois\r\nEND:VCARD\r\n")
        << QStringList{"nome=Ana", "estado=PE", "cidade=Recife", "endereco=Rua A, 10\nFundos", "adicionais=um\ndois", "tipo=f", "linha=1"};
}

// Goes through lerContatos(), so each card must also be recognised as a vCard by its content.
void tst_contacts_import::cartoesLidos()
{
    QFETCH(QByteArray, cartao);
    QFETCH(QStringList, esperado);
    QBuffer entrada(&cartao);
    entrada.open(QIODevice::ReadOnly);
    QCOMPARE(lerContatos(entrada), QList<QStringList>{esperado});
}

void tst_contacts_import::semCampoProprio_data()
{
    // The properties of one card after its VERSION line; what the record cannot hold goes to its notes.
    QTest::addColumn<QByteArray>("propriedades");
    QTest::addColumn<QStringList>("esperado");
    // Only a mobile and one other voice number have a field.
    QTest::newRow("second and third phones with their types")
        << QByteArray("FN:Ana\r\nTEL;TYPE=CELL:1111\r\nTEL;TYPE=HOME:2222\r\nTEL;TYPE=WORK,VOICE:3333\r\nTEL;TYPE=cell,work:4444\r\n")
        << QStringList{"nome=Ana", "telefone=2222", "celular=1111",
                       "adicionais=Telefone (trabalho): 3333\nCelular (trabalho): 4444", "tipo=f", "linha=1"};
    // A fax does not fill the telephone field, although that field is free.
    QTest::newRow("a fax alone is no phone")
        << QByteArray("FN:Ana\r\nTEL;TYPE=FAX,WORK:5555\r\n")
        << QStringList{"nome=Ana", "adicionais=Fax (trabalho): 5555", "tipo=f", "linha=1"};
    // Types stand without "TYPE=" in this form. The fax and the pager come first but are passed
    // over, and the third number, an ordinary one, gets the telephone field.
    QTest::newRow("2.1 bare types, a pager")
        << QByteArray("FN:Ana\r\nTEL;HOME;FAX:6666\r\nTEL;PAGER:7777\r\nTEL;HOME:8888\r\n")
        << QStringList{"nome=Ana", "telefone=8888", "adicionais=Fax (casa): 6666\nPager: 7777", "tipo=f", "linha=1"};
    QTest::newRow("second e-mail")
        << QByteArray("FN:Ana\r\nEMAIL;TYPE=WORK:ana@empresa.com\r\nEMAIL;TYPE=HOME:ana@casa.com\r\nEMAIL:ana@outro.com\r\n")
        << QStringList{"nome=Ana", "email=ana@empresa.com", "adicionais=E-mail (casa): ana@casa.com\nE-mail: ana@outro.com",
                       "tipo=f", "linha=1"};
    // In the notes the parts are put in reading order: street, complement, city, state, postal
    // code, country. The first address has no country, and the second one's is not borrowed for
    // it.
    QTest::newRow("second address")
        << QByteArray("FN:Ana\r\nADR;TYPE=HOME:;;Rua A;Recife;PE;;\r\n"
                      "ADR;TYPE=WORK:;Sala 2;Rua B\\, 10;Olinda;PE;53000-000;Brasil\r\n")
        << QStringList{"nome=Ana", "estado=PE", "cidade=Recife", "endereco=Rua A",
                       "adicionais=Endereço (trabalho): Rua B, 10, Sala 2, Olinda, PE, 53000-000, Brasil", "tipo=f", "linha=1"};
    QTest::newRow("company and job of a person")
        << QByteArray("FN:Ana Souza\r\nN:Souza;Ana;;;\r\nORG:Acme;Vendas\r\nTITLE:Gerente\r\nROLE:Compras\r\n")
        << QStringList{"nome=Ana Souza", "adicionais=Empresa: Acme\nDepartamento: Vendas\nCargo: Gerente\nFunção: Compras",
                       "tipo=f", "linha=1"};
    // The organisation equals the name and the card is marked as a company, so the entry becomes
    // "tipo=j" and the notes get no "Empresa" line.
    QTest::newRow("a company is named by its organisation")
        << QByteArray("FN:Padaria Pão Quente\r\nORG:Padaria Pão Quente\r\nX-ABShowAs:COMPANY\r\n")
        << QStringList{"nome=Padaria Pão Quente", "tipo=j", "linha=1"};
    QTest::newRow("second site")
        << QByteArray("FN:Ana\r\nURL:https://ana.com.br\r\nURL;TYPE=WORK:https://acme.com\r\n")
        << QStringList{"nome=Ana", "site=https://ana.com.br", "adicionais=Site (trabalho): https://acme.com", "tipo=f", "linha=1"};
    // The escaped comma belongs to the name "Clube, Tênis" and does not separate two categories.
    // Categories from a second property follow those of the first.
    QTest::newRow("more categories")
        << QByteArray("FN:Ana\r\nCATEGORIES:Amigos,Clube\\, Tênis\r\nCATEGORIES:Trabalho\r\n")
        << QStringList{"nome=Ana", "grupo=Amigos", "adicionais=Grupo: Clube, Tênis\nGrupo: Trabalho", "tipo=f", "linha=1"};
    QTest::newRow("nickname")
        << QByteArray("FN:Ana\r\nNICKNAME:Aninha,Nana\r\n")
        << QStringList{"nome=Ana", "adicionais=Apelido: Aninha, Nana", "tipo=f", "linha=1"};
    QTest::newRow("anniversary and other dates")
        << QByteArray("FN:Ana\r\nANNIVERSARY:20100612\r\nX-ABDATE:--12-25\r\nBDAY;VALUE=text:por volta de 1950\r\n")
        << QStringList{"nome=Ana", "adicionais=Aniversário de casamento: 12/06/2010\nData comemorativa: 25/12\n"
                                   "Nascimento: por volta de 1950",
                       "tipo=f", "linha=1"};
    QTest::newRow("instant messaging")
        << QByteArray("FN:Ana\r\nIMPP:xmpp:ana@exemplo.com\r\nX-SKYPE:ana.souza\r\n")
        << QStringList{"nome=Ana", "adicionais=Mensageiro: xmpp:ana@exemplo.com\nMensageiro (Skype): ana.souza", "tipo=f", "linha=1"};
    // The nickname comes last among the extra values of the card but first in the notes, and the
    // card's own note stays ahead of them all. The first phone gets the field whatever its type
    // says.
    QTest::newRow("after the note, by kind whatever the order")
        << QByteArray("FN:Ana\r\nEMAIL:a@exemplo.com\r\nEMAIL:b@exemplo.com\r\nTEL;TYPE=WORK:3333\r\nTEL:2222\r\n"
                      "NICKNAME:Nana\r\nNOTE:Primeira linha\\nsegunda\r\n")
        << QStringList{"nome=Ana", "telefone=3333", "email=a@exemplo.com",
                       "adicionais=Primeira linha\nsegunda\nApelido: Nana\nTelefone: 2222\nE-mail: b@exemplo.com", "tipo=f", "linha=1"};
    // Each value kept in the notes has a line to itself, so a break inside one is replaced by a
    // comma and a blank.
    QTest::newRow("a line break inside a value")
        << QByteArray("FN:Ana\r\nTITLE:Gerente\\nde vendas\r\n")
        << QStringList{"nome=Ana", "adicionais=Cargo: Gerente, de vendas", "tipo=f", "linha=1"};
}

// Wraps the row's properties in a card and reads it with the vCard reader directly, because the
// flag checked at the end is not part of what descrever() shows.
void tst_contacts_import::semCampoProprio()
{
    QFETCH(QByteArray, propriedades);
    QFETCH(QStringList, esperado);
    QBuffer entrada;
    // The properties bring their own line ends, so END follows them with nothing in between; a row
    // without its last CR LF would swallow END into its value.
    entrada.setData("BEGIN:VCARD\r\nVERSION:3.0\r\n" + propriedades + "END:VCARD\r\n");
    entrada.open(QIODevice::ReadOnly);
    LeitorVcard leitor(entrada);
    ContatoLido lido;
    QVERIFY(leitor.proximo(lido));
    QCOMPARE(descrever(lido), esperado);
    // The filter finds one string if the row expects notes and none if it does not. This works as
    // a test of the flag because no row has notes made of a NOTE alone.
    QCOMPARE(lido.semCampoProprio, esperado.filter(QStringLiteral("adicionais=")).size() == 1);
}

// Ana's title and Caio's fax are kept in their notes, Bia has nothing extra, and Dora is already
// stored. Her nickname is not counted, as her card is skipped.
void tst_contacts_import::contagemDosSemCampo()
{
    // Two new contacts with values kept in their notes, one without, one already there.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, email, tel2, cel) VALUES ('Dora', 'dora@exemplo.com ', ' ', ' ')"));
    const QByteArray arquivo = "BEGIN:VCARD\r\nFN:Ana\r\nTITLE:Gerente\r\nEND:VCARD\r\n"
                               "BEGIN:VCARD\r\nFN:Bia\r\nEMAIL:bia@exemplo.com\r\nEND:VCARD\r\n"
                               "BEGIN:VCARD\r\nFN:Caio\r\nTEL;TYPE=FAX:3333\r\nEND:VCARD\r\n"
                               "BEGIN:VCARD\r\nFN:Dora\r\nEMAIL:dora@exemplo.com\r\nNICKNAME:Dorinha\r\nEND:VCARD\r\n";
    const ResultadoImportacao r = importarBytes(arquivo, pasta.path());
    QCOMPARE(r.importados, 3);
    QCOMPARE(r.comAdicionais, 2);
    QCOMPARE(mensagemImportacao(r), QStringLiteral("3 contatos importados, 1 já existiam, 0 não puderam ser lidos.\n"
                                                   "2 contatos tiveram dados sem campo próprio guardados nas informações adicionais."));
    // The fax must not have reached the telephone column, which holds the blank of an empty text.
    QCOMPARE(valor(QStringLiteral("Caio"), "tel2"), QStringLiteral(" "));
    QCOMPARE(valor(QStringLiteral("Caio"), "adicionais"), QStringLiteral("Fax: 3333 "));
}

// The import is handed bytes and no charset, so it has to work that out from the content in every
// row; only some of the UTF-16 rows have a mark to go by.
void tst_contacts_import::codificacoes_data()
{
    // A file's text in a charset, with or without a byte order mark; its contact is Ana's.
    QTest::addColumn<QString>("charset");
    QTest::addColumn<bool>("marca");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("notas");
    const QString cartao = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:José Araújo\r\nNOTE:Olá\\, 日本 😀\r\nEND:VCARD\r\n");
    const QString jose = QStringLiteral("José Araújo");
    const QString ola = QStringLiteral("Olá, 日本 😀");
    // Two byte orders, with and without a mark, for a card and for a table: eight rows. The text
    // includes an emoji, which UTF-16 writes as a pair of units, so half a character would show as
    // an error.
    for (const char *ordem : {"UTF-16LE", "UTF-16BE"})
        for (const bool marca : {true, false}) {
            const QByteArray nome = QByteArray(ordem) + (marca ? " with a byte order mark" : " without a mark");
            QTest::newRow("vCard, " + nome) << ordem << marca << cartao << jose << ola;
            // As Outlook's "Unicode text" is: UTF-16 and tabs.
            QTest::newRow("CSV, " + nome) << ordem << marca << QStringLiteral("Name\tNotes\r\nJosé Araújo\t\"Olá, 日本 😀\"\r\n")
                                        << jose << ola;
        }
    QTest::newRow("CSV, Shift_JIS") << "Shift_JIS" << false
                                    << QStringLiteral("Name,Notes\n山田 太郎,東京の友人です。よろしくお願いします。電話は夜に。\n")
                                    << QStringLiteral("山田 太郎") << QStringLiteral("東京の友人です。よろしくお願いします。電話は夜に。");
    QTest::newRow("CSV, Windows-1251")
        << "windows-1251" << false
        << QStringLiteral("Name,Notes\nИван Петров,Живёт в Москве. Звонить вечером после работы. Коллега из Санкт-Петербурга.\n")
        << QStringLiteral("Иван Петров") << QStringLiteral("Живёт в Москве. Звонить вечером после работы. Коллега из Санкт-Петербурга.");
    // In ISO-8859-15 the euro sign is byte 0xA4, which is "¤" in Windows-1252. The text gives no
    // other hint, and "10 €" is the reading expected.
    QTest::newRow("CSV, ISO-8859-15") << "ISO-8859-15" << false << QStringLiteral("Name,Notes\nJosé Araújo,Preço: 10 €\n")
                                      << jose << QStringLiteral("Preço: 10 €");
    // Here the euro sign is 0x80 and "¤" really is 0xA4, together with curly quotes and a dash
    // from the range 0x80 to 0x9F. With those bytes present, 0xA4 must not be turned into a euro
    // sign.
    QTest::newRow("CSV, Windows-1252") << "windows-1252" << false
                                       << QStringLiteral("Name,Notes\nJosé Araújo,“Preço” – 10 € ¤\n") << jose
                                       << QStringLiteral("“Preço” – 10 € ¤");
    // These letters have the same bytes in ISO-8859-1, ISO-8859-15 and Windows-1252, so whichever
    // of the three is chosen gives the same text.
    QTest::newRow("CSV, Latin-1 without a sign of its own") << "ISO-8859-1" << false
                                                            << QStringLiteral("Name,Notes\nJosé Araújo,Açaí e pão\n") << jose
                                                            << QStringLiteral("Açaí e pão");
    QTest::newRow("CSV, tabs") << "UTF-8" << false << QStringLiteral("Name\tNotes\nJosé Araújo\tOlá, tudo bem\n") << jose
                               << QStringLiteral("Olá, tudo bem");
}

// Encodes the row's text with Qt, imports the bytes and compares what is stored. The progress
// callback is used here only to remember the last position reported.
void tst_contacts_import::codificacoes()
{
    QFETCH(QString, charset);
    QFETCH(bool, marca);
    QFETCH(QString, texto);
    QFETCH(QString, nome);
    QFETCH(QString, notas);
    QStringEncoder codificador(charset.toLatin1().constData(), marca ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    QVERIFY(codificador.isValid());
    QByteArray bytes = codificador.encode(texto);
    // Makes sure the charset could hold the whole text; otherwise the encoder would have put
    // substitutes in it and the test would compare against the wrong letters.
    QVERIFY(!codificador.hasError());
    QBuffer entrada(&bytes);
    entrada.open(QIODevice::ReadOnly);
    ConectarBanco();
    qint64 lidos = 0;
    const ResultadoImportacao r = importarArquivo(entrada, QString(), pasta.path(), [&](qint64 ate) {
        lidos = ate;
        return true;
    });
    QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
    QCOMPARE(r.importados, 1);
    // The progress counts the file's own bytes, converted or not.
    QVERIFY2(lidos > bytes.size() * 9 / 10 && lidos <= bytes.size(), qPrintable(QString::number(lidos)));
    QCOMPARE(Ambiente::lerColuna(QStringLiteral("SELECT nome FROM agenda")), QStringList{nome});
    QCOMPARE(valor(nome, "adicionais"), notas + u' ');
}

// Needs Qt's WebP plugin to make the picture, and says so if it is missing. The stored file must
// have the ending of its kind and the very bytes of the card, with no conversion to another
// format.
void tst_contacts_import::fotoWebp()
{
    // A WebP picture is kept and shown, as the other kinds are.
    QImage imagem(8, 6, QImage::Format_RGB32);
    imagem.fill(Qt::darkCyan);
    QByteArray webp;
    QBuffer saida(&webp);
    saida.open(QIODevice::WriteOnly);
    QVERIFY2(imagem.save(&saida, "WEBP"), "no WebP plugin (scripts/install-deps.sh installs qt6-image-formats-plugins)");
    const QString fotos = pasta.path() + QStringLiteral("/fotos-webp");
    const ResultadoImportacao r = importarBytes(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nPHOTO;ENCODING=b;TYPE=WEBP:" + webp.toBase64() + "\r\nEND:VCARD\r\n", fotos);
    QCOMPARE(r.importados, 1);
    const QString local = valor(QStringLiteral("Ana"), "local");
    QVERIFY(local.endsWith(QLatin1String(".webp")));
    QCOMPARE(fotoGuardada(local, fotos), webp);
}

void tst_contacts_import::csvLido_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("esperado");
    // An English column writes the month first, a Portuguese one the day; a part above 12 is the day
    // whatever the column says, and 12 itself is still a month.
    QTest::newRow("English birthday column, month 12")
        << QByteArray("Name,Birthday\nAna,12/05/1980\n") << QStringList{"nome=Ana", "nascimento=05/12/1980", "tipo=f", "linha=2"};
    QTest::newRow("Portuguese birthday column, month 12")
        << QByteArray("Nome completo,Data de nascimento\nAna,05/12/1980\n")
        << QStringList{"nome=Ana", "nascimento=05/12/1980", "tipo=f", "linha=2"};
    // 13 cannot be a month, so the date is read day first in spite of the English header.
    QTest::newRow("a day above 12 in an English column")
        << QByteArray("Name,Birthday\nAna,13/05/1980\n") << QStringList{"nome=Ana", "nascimento=13/05/1980", "tipo=f", "linha=2"};
    // A header with as many of each (none) keeps the comma.
    QTest::newRow("separator tie goes to the comma")
        << QByteArray("Name\nSilva, Ana\n") << QStringList{"nome=Silva", "tipo=f", "linha=2"};
    // The header decides the separator. Its one semicolon against no comma makes the comma in the
    // name an ordinary character.
    QTest::newRow("more semicolons than commas")
        << QByteArray("Name;Notes\nSilva, Ana;nota\n") << QStringList{"nome=Silva, Ana", "adicionais=nota", "tipo=f", "linha=2"};
    // Columns without a field of their own go to the notes, as a card's values do; the first
    // address with a part filled, the first mobile and the first other voice number have their fields.
    QTest::newRow("Outlook columns without a field")
        << QByteArray("First Name,Last Name,Company,Job Title,Department,E-mail Address,E-mail 2 Address,Business Phone,"
                      "Home Phone,Mobile Phone,Business Fax,Home Street,Home City,Business Street,Business City,Priority,"
                      "Nickname,Anniversary,Photo,Notes\n"
                      "Ana,Souza,Acme,Gerente,Vendas,ana@a.com,ana@b.com,1111,2222,3333,4444,Rua A,Recife,Rua B,Olinda,"
                      "Normal,Nana,2010-06-12,https://exemplo.com/ana.png,nota\n")
        << QStringList{"nome=Ana Souza", "cidade=Recife", "endereco=Rua A", "telefone=1111", "celular=3333", "email=ana@a.com",
                       "adicionais=nota\nEmpresa: Acme\nDepartamento: Vendas\nCargo: Gerente\nApelido: Nana\n"
                       "Telefone (casa): 2222\nFax (trabalho): 4444\nE-mail: ana@b.com\nEndereço (trabalho): Rua B, Olinda\n"
                       "Aniversário de casamento: 12/06/2010",
                       "tipo=f", "linha=2"};
    // The order of the columns decides here too: the business address stands first and gets the
    // fields, so this time the home one goes to the notes.
    QTest::newRow("Portuguese Outlook columns without a field")
        << QByteArray("Nome;Sobrenome;Empresa;Cargo;Telefone comercial;Fax comercial;Rua comercial;Cidade comercial;"
                      "Rua residencial;Cidade residencial\nAna;Souza;Acme;Gerente;1111;2222;Rua B;Olinda;Rua A;Recife\n")
        << QStringList{"nome=Ana Souza", "cidade=Olinda", "endereco=Rua B", "telefone=1111",
                       "adicionais=Empresa: Acme\nCargo: Gerente\nFax (trabalho): 2222\nEndereço (casa): Rua A, Recife",
                       "tipo=f", "linha=2"};
    // A type column describes the value column of the same number. " ::: " separates several
    // values in a cell: the first mobile fills the field and the second becomes a note. The fax is
    // numbered first but takes no field.
    QTest::newRow("Google numbered values and several in a cell")
        << QByteArray("Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,E-mail 1 - Type,E-mail 1 - Value,"
                      "IM 1 - Service,IM 1 - Value,Event 1 - Type,Event 1 - Value,Website 1 - Value,Group Membership,"
                      "Address 1 - Type,Address 1 - Street,Address 2 - Type,Address 2 - Street,Address 2 - City\n"
                      "Ana,Work Fax,1111,Mobile,2222 ::: 3333,Home,a@x.com ::: b@x.com,Skype,ana.s,Anniversary,2010-06-12,"
                      "www.a.com ::: www.b.com,* myContacts ::: Amigos ::: Clube,Home,Rua A,Work,Rua B,Olinda\n")
        << QStringList{"nome=Ana", "grupo=Amigos", "endereco=Rua A", "celular=2222", "site=www.a.com", "email=a@x.com",
                       "adicionais=Fax (trabalho): 1111\nCelular: 3333\nE-mail (casa): b@x.com\nEndereço (trabalho): Rua B, Olinda\n"
                       "Site: www.b.com\nMensageiro (Skype): ana.s\nAniversário de casamento: 12/06/2010\nGrupo: Clube",
                       "tipo=f", "linha=2"};
    // An unknown column is kept under its own header. The columns for gender and priority, holding
    // "Unspecified" and "Normal", are dropped.
    QTest::newRow("a column of its own is kept under its name")
        << QByteArray("Name,Cor preferida,Gender,Priority\nAna,azul,Unspecified,Normal\n")
        << QStringList{"nome=Ana", "adicionais=Cor preferida: azul", "tipo=f", "linha=2"};
    // With no column for a person's name the company supplies it, and the entry is of type "j".
    QTest::newRow("a company names itself")
        << QByteArray("Company,Business Phone\nAcme Ltda,1111\n") << QStringList{"nome=Acme Ltda", "telefone=1111", "tipo=j", "linha=2"};
    QTest::newRow("a birthday that is no date")
        << QByteArray("Name,Birthday\nAna,por volta de 1950\n")
        << QStringList{"nome=Ana", "adicionais=Nascimento: por volta de 1950", "tipo=f", "linha=2"};
    // "0/0/00" counts as no value, so unlike a text that is no date it is not kept in the notes.
    QTest::newRow("Outlook's empty date") << QByteArray("Name,Birthday,Anniversary\nAna,0/0/00,0/0/00\n")
                                          << QStringList{"nome=Ana", "tipo=f", "linha=2"};
}

// Goes through lerContatos(), so each table must also be told apart from a vCard before the CSV
// reader gets it.
void tst_contacts_import::csvLido()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, esperado);
    QBuffer entrada(&csv);
    entrada.open(QIODevice::ReadOnly);
    QCOMPARE(lerContatos(entrada), QList<QStringList>{esperado});
}

// Each file mixes 50 good rows with quotes that are broken in some way. Just the line with the
// open quote may be lost, and its number in the file is expected in the list.
void tst_contacts_import::aspasSemFim_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("importados");
    QTest::addColumn<QList<int>>("ilegiveis");
    QByteArray boas;
    for (int i = 0; i < 50; ++i)
        boas += "Pessoa " + QByteArray::number(i) + ",p" + QByteArray::number(i) + "@exemplo.com\n";
    const QByteArray cabecalho = "Name,E-mail\n";
    QTest::newRow("a quote never closed") << cabecalho + "\"Bob,bob@exemplo.com\n" + boas << 50 << QList<int>{2};
    QTest::newRow("never closed, the file ending without a line break")
        << cabecalho + boas + "\"Bob,bob@exemplo.com" << 50 << QList<int>{52};
    // The next quote of the file would close it, with text right after it.
    QByteArray comAspas = boas;
    // Quotes the name in one later row. Its opening quote is the next one in the file and has the
    // "P" of the name right after it, where a real closing quote would have a separator or a line
    // end.
    comAspas.replace("Pessoa 20,", "\"Pessoa 20\",");
    QTest::newRow("closed by a quote of a later row") << cabecalho + "\"Bob,bob@exemplo.com\n" + comAspas << 50 << QList<int>{2};
    // Closed where the record would have more fields than the header names.
    QTest::newRow("closed with too many fields after it")
        << cabecalho + "\"Bob,bob@exemplo.com\nCarla,c@exemplo.com\nfim\",a@exemplo.com,b\n" + boas << 52 << QList<int>{2};
    QTest::newRow("two of them") << cabecalho + "\"Bob,bob@exemplo.com\n" + boas + "\"Rui,rui@exemplo.com\n" + boas
                                 << 50 << QList<int>{2, 53};
    // A proper line break inside quotes, to show that the handling of open quotes does not cut it.
    // The rows after it have two fields under a header of three and are still read.
    QTest::newRow("a line break inside a quoted field")
        << QByteArray("Name,E-mail,Notes\nAna,ana@exemplo.com,\"linha 1\nlinha 2, com vírgula\"\n") + boas << 51 << QList<int>{};
}

void tst_contacts_import::aspasSemFim()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, importados);
    QFETCH(QList<int>, ilegiveis);
    const ResultadoImportacao r = importarBytes(csv, pasta.path());
    QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
    QCOMPARE(r.importados, importados);
    QCOMPARE(r.linhasIlegiveis, ilegiveis);
    QCOMPARE(r.ilegiveis, ilegiveis.size());
    // The last of the good rows, which shows that reading went on to the end of them.
    QCOMPARE(valor(QStringLiteral("Pessoa 49"), "email"), QStringLiteral("p49@exemplo.com "));
    // Just the row with the quoted line break has this text; there the whole note must have been
    // kept, with its second line and its comma.
    if (csv.contains("linha 1"))
        QCOMPARE(valor(QStringLiteral("Ana"), "adicionais"), QStringLiteral("linha 1\nlinha 2, com vírgula "));
}

// Pairs of a stored number and one read from a card, for the same name, and whether they count as
// one phone.
void tst_contacts_import::repetidosPorTelefone_data()
{
    QTest::addColumn<QString>("gravado");
    QTest::addColumn<QString>("lido");
    QTest::addColumn<bool>("existente");
    // 11 3333-4444 and the same digits with 55 before them are one number.
    QTest::newRow("the same number with the country code") << "(11) 3333-4444" << "+55 11 3333-4444" << true;
    QTest::newRow("eight digits are the number without the area code") << "3333-4444" << "(11) 3333-4444" << true;
    // The seven digits are the end of the longer number, but fewer than eight are not enough for a
    // match.
    QTest::newRow("seven digits are another number") << "333-4444" << "(11) 3333-4444" << false;
    // Both numbers end in 333-4444 and differ in the digit before, so a comparison of the last
    // seven digits would wrongly join them.
    QTest::newRow("the same last seven digits of another number") << "(11) 3333-4444" << "(11) 2333-4444" << false;
}

// The number is stored as the telephone and comes in as a mobile, so the match also has to work
// across the two fields. There is no e-mail on either side, which leaves the phone to decide.
void tst_contacts_import::repetidosPorTelefone()
{
    QFETCH(QString, gravado);
    QFETCH(QString, lido);
    QFETCH(bool, existente);
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, email, tel2, cel) VALUES ('Ana Souza', ' ', ?, ' ')"),
                       {gravado + u' '});
    const ResultadoImportacao r =
        importarBytes("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Souza\r\nTEL;TYPE=CELL:" + lido.toUtf8() + "\r\nEND:VCARD\r\n", pasta.path());
    QCOMPARE(r.existentes, existente ? 1 : 0);
    QCOMPARE(r.importados, existente ? 0 : 1);
}

// The message lists at most ten line numbers. One row stands right at that limit and one just past
// it, where the eleventh number, 12, gives way to "e outros".
void tst_contacts_import::linhasIlegiveisListadas_data()
{
    QTest::addColumn<int>("quantas");
    QTest::addColumn<QString>("linhas");
    QTest::newRow("ten, all listed") << 10 << QStringLiteral("2, 3, 4, 5, 6, 7, 8, 9, 10, 11.");
    QTest::newRow("eleven, ten listed") << 11 << QStringLiteral("2, 3, 4, 5, 6, 7, 8, 9, 10, 11 e outros.");
}

void tst_contacts_import::linhasIlegiveisListadas()
{
    QFETCH(int, quantas);
    QFETCH(QString, linhas);
    QByteArray csv = "Name,E-mail\n" + QByteArray(",sem-nome@exemplo.com\n").repeated(quantas) + "Ana,ana@exemplo.com\n";
    const ResultadoImportacao r = importarBytes(csv, pasta.path());
    QCOMPARE(mensagemImportacao(r), QStringLiteral("1 contatos importados, 0 já existiam, %1 não puderam ser lidos.\n"
                                                   "Não puderam ser lidos os contatos que começam nas linhas %2")
                                        .arg(quantas)
                                        .arg(linhas));
}

// Imports while another connection keeps loading the agenda, and checks that it is neither kept
// waiting nor shown a half-finished import.
void tst_contacts_import::outrosLeemDuranteImportacao()
{
    // A database in a network folder, which the program reads with a small cache: a write that spills
    // its pages into the file holds everyone out of it until the commit.
    SOMENTE_NO_ARQUIVO("a database file in a network folder");
    const QString caminho = pasta.path() + QStringLiteral("/rede/dados.mdb");
    QDir().mkpath(QFileInfo(caminho).path());
    // A new database is created at this path, so one left there by an earlier run is removed
    // first.
    QFile::remove(caminho);
    Ambiente::criarBanco(caminho);
    // The settings that point the program to this file are written before it connects, and the
    // check after that makes sure a connection is really open.
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));
    Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    ConectarBanco();
    QVERIFY(Conexao().isOpen());

    // A few megabytes to write: more than that cache holds.
    constexpr int Quantos = 10000;
    // 10000 notes of 300 bytes make 3 MB for the notes alone.
    const QByteArray nota(300, 'n');
    QByteArray arquivo;
    for (int i = 0; i < Quantos; ++i)
        arquivo += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Contato " + QByteArray::number(i) + "\r\nEMAIL:c" + QByteArray::number(i)
                   + "@exemplo.com\r\nADR:;;Rua " + QByteArray::number(i) + ";Cidade;UF;00000-000;Brasil\r\nCATEGORIES:Grupo "
                   + QByteArray::number(i % 5) + "\r\nNOTE:" + nota + "\r\nEND:VCARD\r\n";
    QBuffer entrada(&arquivo);
    entrada.open(QIODevice::ReadOnly);
    // Starts loading before the import begins, while the agenda is empty. That is where the count
    // of 0 expected at the end comes from.
    OutroUsuario outro(caminho);
    // The import hands the event loop back often; each time a little, as a busy program would.
    const ResultadoImportacao r = importarArquivo(entrada, QString(), pasta.path() + QStringLiteral("/fotos"), [](qint64) {
        QThread::msleep(20);
        return true;
    });
    // Leaves time for a load after the commit, which is needed for the full count to be among
    // those seen. The thread is then joined before any of its fields is read.
    QThread::msleep(50);
    outro.parar();
    QCOMPARE(r.importados, Quantos);
    QVERIFY2(outro.erro.isEmpty(), qPrintable(outro.erro));
    // With just a few loads the checks below would say little about what happens during the
    // import.
    QVERIFY(outro.leituras > 10);
    // Within a second, never the lock's wait; and never a part of the import.
    QVERIFY2(outro.maisLenta < 1000, qPrintable(QStringLiteral("%1 ms").arg(outro.maisLenta)));
    // Before the commit a load sees no contact and after it all of them. Any third number would
    // mean that part of the import had been visible.
    QCOMPARE(outro.contagens, (QSet<int>{0, Quantos}));
}

// A linked picture is read only if it is a regular file within the folder of the card file, once
// ".." and links are resolved, and not too large. "lida" tells whether it must end up stored.
void tst_contacts_import::fotoLigadaSoDaPasta_data()
{
    // "{dentro}" is the folder of the file imported, "{fora}" one beside it.
    QTest::addColumn<QString>("foto");
    QTest::addColumn<bool>("lida");
    QTest::newRow("inside, file: address") << "PHOTO;VALUE=uri:file://{dentro}/foto.png" << true;
    QTest::newRow("inside a folder of it, bare path") << "PHOTO;VALUE=URL:{dentro}/fotos/foto.png" << true;
    // A link is judged by where it leads, so this one is accepted and "ligacao.png" below is not,
    // although both lie in the same folder.
    QTest::newRow("inside, by a link that stays inside") << "PHOTO;VALUE=uri:file://{dentro}/ligacao-dentro.png" << true;
    QTest::newRow("outside, file: address") << "PHOTO;VALUE=uri:file://{fora}/foto.png" << false;
    QTest::newRow("outside, bare path") << "PHOTO:{fora}/foto.png" << false;
    QTest::newRow("outside, vCard 4 address") << "PHOTO;MEDIATYPE=image/png:file://{fora}/foto.png" << false;
    // The path begins with the permitted folder's name, so comparing the text of the two paths
    // would accept it.
    QTest::newRow("outside, by way of ..") << "PHOTO;VALUE=URL:{dentro}/../fora/foto.png" << false;
    QTest::newRow("outside, by a link inside") << "PHOTO;VALUE=uri:file://{dentro}/ligacao.png" << false;
    // Opening a pipe to read it normally waits until something opens it for writing, so an import
    // that tried would hang here.
    QTest::newRow("outside, a pipe") << "PHOTO;VALUE=uri:file://{fora}/fila.png" << false;
    QTest::newRow("outside, no permission at all") << "PHOTO;VALUE=uri:file://{fora}/fechada.png" << false;
    QTest::newRow("outside, a secret") << "PHOTO;VALUE=URL:{fora}/segredo" << false;
    QTest::newRow("inside, a pipe") << "PHOTO;VALUE=uri:file://{dentro}/fila.png" << false;
    QTest::newRow("inside, over the size limit") << "PHOTO;VALUE=uri:file://{dentro}/enorme.png" << false;
}

// Builds two neighbouring folders with the files the rows speak of, imports a card from one of
// them, and watches the other for any file being opened.
void tst_contacts_import::fotoLigadaSoDaPasta()
{
    QFETCH(QString, foto);
    QFETCH(bool, lida);
    // A folder of its own for every row, so nothing from the shared one can be found by mistake.
    const QTemporaryDir base;
    const QString dentro = base.path() + QStringLiteral("/cartoes");
    const QString fora = base.path() + QStringLiteral("/fora");
    QVERIFY(QDir().mkpath(dentro + QStringLiteral("/fotos")) && QDir().mkpath(fora));
    const QByteArray png = Ambiente::lerArquivo(fixture("foto.png"));
    for (const QString &f : {dentro + "/foto.png", dentro + "/fotos/foto.png", fora + "/foto.png", fora + "/fechada.png"})
        gravarArquivo(f, png);
    gravarArquivo(fora + QStringLiteral("/segredo"), "senha=123\n");
    // Takes away every permission, so the file exists but cannot normally be opened.
    QVERIFY(QFile::setPermissions(fora + QStringLiteral("/fechada.png"), {}));
    QVERIFY(QFile::link(dentro + QStringLiteral("/foto.png"), dentro + QStringLiteral("/ligacao-dentro.png")));
    QVERIFY(QFile::link(fora + QStringLiteral("/foto.png"), dentro + QStringLiteral("/ligacao.png")));
    for (const QString &f : {dentro + "/fila.png", fora + "/fila.png"})
        QCOMPARE(::mkfifo(QFile::encodeName(f).constData(), 0600), 0);
    // Over the limit, sparse: no disk is spent on it.
    QFile enorme(dentro + QStringLiteral("/enorme.png"));
    // The file begins with a valid picture and is then stretched to 11 MiB, so its size is the one
    // thing to refuse it for.
    QVERIFY(enorme.open(QIODevice::WriteOnly) && enorme.write(png) == png.size() && enorme.resize(11 * 1024 * 1024));
    enorme.close();

    const QString cartao = dentro + QStringLiteral("/cartao.vcf");
    // The placeholders are filled in here because the temporary folder's path is not known when
    // the table is made.
    const QString linha = QString(foto).replace(QLatin1String("{dentro}"), dentro).replace(QLatin1String("{fora}"), fora);
    gravarArquivo(cartao, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\n" + linha.toUtf8() + "\r\nEND:VCARD\r\n");

    const QString fotos = base.path() + QStringLiteral("/fotos-importadas");
    ResultadoImportacao r;
    // The watch starts after the files above have been written, so what it reports comes from the
    // import alone.
    const QStringList abertos = abertosDurante(fora, [&] { r = importar(cartao, fotos); });
    // The contact is imported either way, with or without its picture.
    QCOMPARE(r.importados, 1);
    const QString local = valor(QStringLiteral("Ana"), "local");
    if (lida) {
        QCOMPARE(fotoGuardada(local, fotos), png);
    } else {
        QCOMPARE(local, QString());
        // No picture in the folder either, so a refused one leaves no unused copy behind.
        QCOMPARE(fotosGuardadas(fotos), QStringList());
    }
    // Nothing outside the folder was so much as opened.
    QCOMPARE(abertos, QStringList());
}

// The modes are octal. They differ in who else may read the linked file, and the copy must not let
// in more readers than its source does.
void tst_contacts_import::modoDasFotos_data()
{
    QTest::addColumn<int>("origem"); // the linked file's mode; -1: the picture is in the card
    QTest::newRow("copied from a file only its owner reads") << 0600;
    QTest::newRow("copied from a file its group reads") << 0640;
    QTest::newRow("copied from a file everyone reads") << 0644;
    QTest::newRow("decoded from the card") << -1;
}

// Compares the mode of the stored picture with that of the linked file and with the mode an
// ordinary new file gets under the umask in force.
void tst_contacts_import::modoDasFotos()
{
    SOMENTE_NO_ARQUIVO("the permissions of a picture's file");
    QFETCH(int, origem);
    // Gives each row a picture of its own: -1 gives number 6, and 0600, which is 384, gives 391.
    // Adding 7 also keeps the number from being negative, which would give a picture without
    // width.
    const QByteArray png = fotoNumero(origem + 7);
    const QString ligada = pasta.path() + QStringLiteral("/ligada-%1.png").arg(origem);
    gravarArquivo(ligada, png);
    const QString foto = origem < 0 ? "PHOTO;ENCODING=b;TYPE=PNG:" + QString::fromLatin1(png.toBase64())
                                    : "PHOTO;VALUE=uri:" + QUrl::fromLocalFile(ligada).toString(QUrl::FullyEncoded);
    // Set after the file is written and by chmod(), which the umask does not affect, so the source
    // has exactly the mode of the row.
    if (origem >= 0)
        QVERIFY(::chmod(QFile::encodeName(ligada).constData(), mode_t(origem)) == 0);
    const QString cartao = pasta.path() + QStringLiteral("/modo.vcf");
    gravarArquivo(cartao, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\n" + foto.toUtf8() + "\r\nEND:VCARD\r\n");
    // What a new file of this program gets.
    const QString comum = pasta.path() + QStringLiteral("/comum");
    // Writing to an existing file keeps its mode, so the sample has to be created anew.
    QFile::remove(comum);
    gravarArquivo(comum, "x");

    // A folder for each row, so the picture is written there for the first time and gets its mode
    // from this import.
    const QString fotos = pasta.path() + QStringLiteral("/fotos-modo-%1").arg(origem);
    QCOMPARE(importar(cartao, fotos).importados, 1);
    const QString local = valor(QStringLiteral("Ana"), "local");
    QCOMPARE(Ambiente::lerArquivo(local), png);
    // Never wider than the file it came from.
    QCOMPARE(QString::number(modo(local), 8), QString::number(origem < 0 ? modo(comum) : origem & modo(comum), 8));
}

// Shows the order of the work: pictures are written while the cards are being read, the database
// is locked for writing after that, and a failure there removes the new pictures again.
void tst_contacts_import::fotosLidasAntesDeGravar()
{
    // Another user holds the write lock for the whole import: the cards and their pictures are read
    // all the same, with nothing of the agenda locked; the write then fails on the lock, and the
    // pictures this import wrote go away with it. One was there before, and stays.
    SOMENTE_NO_ARQUIVO("the file's write lock; a server keeps the pictures in the import's own write");
    Banco::definirEspera(300);
    // The guard puts the longer wait back however the test ends, including the early return of a
    // failed check, so later tests are not left with the short one.
    auto esperaNormal = qScopeGuard([] { Banco::definirEspera(5000); });
    const QString fotos = pasta.path() + QStringLiteral("/fotos-travadas");
    QDir(fotos).removeRecursively();
    QVERIFY(QDir().mkpath(fotos));
    // The same picture as card 1 of the file below. The import finds it already stored, and must
    // not remove it when it cleans up after itself.
    const QByteArray antiga = fotoNumero(1);
    QByteArray arquivo;
    for (int i = 0; i < 3; ++i)
        arquivo += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Contato " + QByteArray::number(i) + "\r\nPHOTO;ENCODING=b;TYPE=PNG:"
                   + fotoNumero(i).toBase64() + "\r\nEND:VCARD\r\n";
    // The picture of the second card, imported before.
    QCOMPARE(importarBytes("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Antes\r\nPHOTO;ENCODING=b;TYPE=PNG:" + antiga.toBase64()
                               + "\r\nEND:VCARD\r\n",
                           fotos)
                 .importados,
             1);
    QCOMPARE(QDir(fotos).entryList(QDir::Files).size(), 1);

    const QString nome = QStringLiteral("teste-outro-gravando");
    {
        // A second connection to the same file stands in for the other user. The block ends its
        // life before removeDatabase() is called on its name.
        QSqlDatabase outro = QSqlDatabase::cloneDatabase(Ambiente::arquivo(), nome);
        QVERIFY(outro.open());
        // Takes the write lock at once instead of at the first change. With it held, other
        // connections can still read but cannot begin to write.
        QVERIFY(QSqlQuery(outro).exec(QStringLiteral("BEGIN IMMEDIATE")));
        QBuffer entrada(&arquivo);
        entrada.open(QIODevice::ReadOnly);
        int vistas = 0;
        const ResultadoImportacao r = importarArquivo(entrada, QString(), fotos, [&](qint64) {
            // Counts the files at each progress call and keeps the highest number, since the
            // pictures are gone again by the time the import returns.
            vistas = qMax(vistas, int(QDir(fotos).entryList(QDir::Files).size()));
            return true;
        });
        // The lock is let go before the checks, so a failed one does not leave it held while the
        // test is cleaned up.
        QSqlQuery(outro).exec(QStringLiteral("ROLLBACK"));
        // Three cards and one picture from before make three files, not four, because card 1
        // shares the old one.
        QCOMPARE(vistas, 3);
        // A failure to write must be reported as an error and not as a cancel, with nothing
        // counted as imported.
        QVERIFY(!r.cancelado);
        QVERIFY(!r.erro.isEmpty());
        QCOMPARE(r.importados, 0);
    }
    QSqlDatabase::removeDatabase(nome);
    // The one contact is the one imported before the lock was taken.
    QCOMPARE(Ambiente::ler(QStringLiteral("SELECT count(*) FROM agenda")).toInt(), 1);
    const QStringList restantes = QDir(fotos).entryList(QDir::Files);
    QCOMPARE(restantes.size(), 1);
    // The picture left is compared by its bytes, so it is the old one and not one of those this
    // import wrote.
    QCOMPARE(Ambiente::lerArquivo(fotos + u'/' + restantes[0]), antiga);
}

// Supplies the program's main function for this test class. The .moc file is included after it
// because the class has Q_OBJECT and is defined in a .cpp file, so the code generated for it has
// to be compiled here.
LUMARO_TEST_MAIN(tst_contacts_import)
#include "tst_contacts_import.moc"
