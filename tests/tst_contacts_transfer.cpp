/*
 * Drives the import and export of contacts from end to end on a fake platform. The cases queue in
 * `plataforma.textos` the path that the next file dialog gives back, call importarContatos or
 * exportarContatos, and then compare the recorded dialogs and messages, the rows of the agenda and
 * the bytes written. Some contacts are put in by calling importar directly, which skips the
 * dialogs. The temporary folder `pasta` belongs to the test object, so files left by one case or
 * data row are still there for the next, while Ambiente::limpar() runs around each of them.
 */
#include "ambiente.h"
#include "contatosimportados.h"
#include "plataformafalsa.h"

#include "conexao.h"
#include "fotos.h"
#include "frmcontato.h"
#include "janelas.h"
#include "listatabela.h"
#include "transferencia.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QUrl>

#include <sys/stat.h>

// The Backup menu's contact import and export: their dialogs, their messages and the open list.
class tst_contacts_transfer : public QObject
{
    Q_OBJECT

    QTemporaryDir pasta;

private slots:
    // Qt Test calls this before each data row too, so the counts of contacts further down start
    // from an empty agenda.
    void init() { Ambiente::limpar(); }
    void cleanup() { Ambiente::limpar(); }

    void arquivoQueNaoEContatos_data();
    void arquivoQueNaoEContatos();
    void menuImportarRecarregaLista();
    void idaEVolta();
    void exportarSomenteOsExibidos_data();
    void exportarSomenteOsExibidos();
    void exportarFalhaAoGravar();
    void fotoLigadaPeloMenu();
    void arquivoQueNaoAbre_data();
    void arquivoQueNaoAbre();
};

void tst_contacts_transfer::arquivoQueNaoEContatos_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::newRow("text") << Ambiente::lerArquivo(fixture("nao-contatos.txt"));
    QTest::newRow("empty") << QByteArray();
    // The length is given because the data holds zero bytes: 8 of signature, 4 with the zeros and
    // 4 letters make 16. Built as a plain C string, the array would end after the first 8.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Well-formed CSV, but with headings of a product and a price: being readable as CSV is not
    // enough to be taken for contacts.
    QTest::newRow("CSV of something else") << QByteArray("produto,preço\ncafé,12\n");
}

void tst_contacts_transfer::arquivoQueNaoEContatos()
{
    QFETCH(QByteArray, conteudo);
    const QString caminho = pasta.path() + QStringLiteral("/outro.csv");
    QFile f(caminho);
    // Each data row writes to the same path in the shared folder; opening with WriteOnly empties
    // what the row before left.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    // Closed before the import, so that the buffered bytes are in the file when it is read.
    f.close();

    PlataformaFalsa plataforma;
    plataforma.textos.enqueue(caminho);
    importarContatos(nullptr);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("O arquivo escolhido não é um arquivo de contatos em vCard ou CSV; nenhum contato foi importado."));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Importar contatos"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Warning);
    QCOMPARE(Ambiente::ler(QStringLiteral("SELECT count(*) FROM agenda")).toInt(), 0);
}

void tst_contacts_transfer::menuImportarRecarregaLista()
{
    PlataformaFalsa plataforma;
    // The list is opened and found empty before the import, so the rows it shows later can only
    // come from the reload that importarContatos makes on the window it is given.
    frmcontato *lista = mostrar<frmcontato>();
    lista->Carregartudo();
    auto *lstcontato = lista->findChild<ListaTabela *>(QStringLiteral("lstcontato"));
    QCOMPARE(lstcontato->contagem(), 0);

    plataforma.textos.enqueue(fixture("google.csv"));
    importarContatos(lista);
    QCOMPARE(plataforma.dialogos.size(), 1);
    QCOMPARE(plataforma.dialogos[0].tipo, QStringLiteral("abrir"));
    QCOMPARE(plataforma.dialogos[0].titulo, QStringLiteral("Importar contatos"));
    QCOMPARE(plataforma.dialogos[0].texto, QStringLiteral("Contatos|*.vcf;*.vcard;*.csv;*.tsv;*.txt|vCard|*.vcf;*.vcard|CSV|*.csv;*.tsv;*.txt"));
    // filtroQt turns the `name|patterns` pairs into Qt's form, where patterns stand between
    // parentheses, separated by blanks, and filters are joined by `;;`.
    QCOMPARE(filtroQt(plataforma.dialogos[0].texto),
             QStringLiteral("Contatos (*.vcf *.vcard *.csv *.tsv *.txt);;vCard (*.vcf *.vcard);;CSV (*.csv *.tsv *.txt)"));
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("3 contatos importados, 0 já existiam, 1 não puderam ser lidos.\n"
                            "Não puderam ser lidos os contatos que começam nas linhas 6.\n"
                            "1 contatos tiveram dados sem campo próprio guardados nas informações adicionais."));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Information);

    // The open list shows them, in name order, with the encodings the list expects.
    QCOMPARE(lstcontato->contagem(), 3);
    QStringList nomes;
    for (int i = 0; i < 3; ++i)
        nomes << lstcontato->texto(i, 1);
    QCOMPARE(nomes, (QStringList{"Caio Ribeiro", "Márcia Brandão", "Oficina do Zé"}));
    QCOMPARE(lstcontato->texto(0, 5), QStringLiteral("04/08/1604"));
    QCOMPARE(lstcontato->texto(2, 3), QStringLiteral("Pessoa Jurídica"));

    // Cancelling the dialog does nothing.
    plataforma.mensagens.clear();
    // The first import used up the queued path, so this dialog comes back without one.
    importarContatos(lista);
    QVERIFY(plataforma.mensagens.isEmpty());

    // A card's photo is kept beside the database.
    plataforma.textos.enqueue(fixture("agenda-30.vcf"));
    importarContatos(lista);
    // Three rows from before and two from the card file: an import adds to the agenda and does not
    // replace it.
    QCOMPARE(lstcontato->contagem(), 5);
    const QString local = valor(QStringLiteral("Dra. Letícia Maria Simões"), "local");
    // The column `local` names the stored photo; read back from the folder `fotos` beside the
    // local database, it must equal the picture inside the card byte for byte.
    QCOMPARE(fotoGuardada(local, QFileInfo(Banco::caminhoLocal()).absolutePath() + QStringLiteral("/fotos")),
             Ambiente::lerArquivo(fixture("foto.png")));
}

// Fills the agenda from six files and one typed contact, exports it, imports the result into an
// emptied agenda and exports again. The rows, the photos and the second file must equal the first
// ones.
void tst_contacts_transfer::idaEVolta()
{
    PlataformaFalsa plataforma;
    const QString fotos = pasta.path() + QStringLiteral("/fotos");
    for (const char *a : {"telefone-21.vcf", "agenda-30.vcf", "contato-40.vcf", "google.csv", "outlook-1252.csv",
                          "varios-valores.vcf"})
        importar(fixture(a), fotos);
    // A contact typed in the editor: every field, a CPF, a note of two lines.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, grupo, tipo, cpf, nascimento, pais, estado, cidade,"
                                      " bairro, endereco, tel, tel2, cel, email, site, local, adicionais) VALUES"
                                      " ('Zé D''Ávila', 'Clientes; VIP ', 'f', '123.456.789-00 ', '1980/05/17 ',"
                                      " 'Brasil ', 'BA ', 'Salvador ', 'Barra ', 'Av. Sete, 10\\2 ', '40140-000 ',"
                                      " '(71) 3333-4444 ', '(71) 99999-8888 ', 'ze@exemplo.com.br ', 'www.ze.com.br ',"
                                      " '', 'Prefere ligações\npela manhã ')"));
    // The contact just inserted holds a semicolon, a comma, a backslash and a line break, which
    // vCard writes escaped, and values ending in a blank as the program stores them. Losing or
    // doubling any of these shows in the later comparison of rows.
    const QStringList antes = linhasGravadas(false);
    QCOMPARE(antes.size(), 13);
    QStringList fotosAntes;
    {
        // Ordered by name and e-mail, since the keys given by the second import need not be the
        // same. The braces end the query before the agenda is emptied.
        QSqlQuery q(Ambiente::arquivo());
        q.exec(QStringLiteral("SELECT local FROM agenda ORDER BY nome, email"));
        // A contact without a photo adds an empty text rather than being skipped, so both lists
        // keep one entry for each contact.
        while (q.next())
            fotosAntes << (q.value(0).toString().isEmpty() ? QString() : QString::fromLatin1(Banco::lerFoto(q.value(0).toString(), SemLimite).toHex()));
    }

    // Chosen without an extension: the message and the file read below show that the export adds
    // `.vcf`.
    const QString exportado = pasta.path() + QStringLiteral("/contatos");
    plataforma.textos.enqueue(exportado);
    exportarContatos(nullptr);
    QCOMPARE(plataforma.dialogos.last().tipo, QStringLiteral("salvar"));
    QCOMPARE(plataforma.dialogos.last().titulo, QStringLiteral("Exportar contatos em vCard"));
    QCOMPARE(plataforma.dialogos.last().texto, QStringLiteral("vCard|*.vcf"));
    QCOMPARE(plataforma.mensagens.last().texto,
             QStringLiteral("13 contatos exportados para %1.vcf.").arg(exportado));
    const QByteArray arquivo = Ambiente::lerArquivo(exportado + QStringLiteral(".vcf"));
    QCOMPARE(arquivo.count("BEGIN:VCARD\r\nVERSION:3.0\r\n"), 13);
    // As many line feeds as CR LF pairs means that no line feed stands alone, as the vCard format
    // requires.
    QVERIFY(!arquivo.contains("\n\n") && arquivo.count('\n') == arquivo.count("\r\n"));

    // Into an empty agenda: every field of every contact comes back.
    Ambiente::limpar();
    // Photos go to another folder this time, so the ones compared below were written by this
    // import and are not those of the first.
    const ResultadoImportacao r = importar(exportado + QStringLiteral(".vcf"), pasta.path() + QStringLiteral("/outra"));
    QCOMPARE(r.importados, 13);
    QCOMPARE(r.ilegiveis, 0);
    // What had no field went to the notes the first time, and comes back there: nothing is added twice.
    QCOMPARE(r.comAdicionais, 0);
    QCOMPARE(linhasGravadas(false), antes);
    QStringList fotosDepois;
    QSqlQuery q(Ambiente::arquivo());
    q.exec(QStringLiteral("SELECT local FROM agenda ORDER BY nome, email"));
    while (q.next())
        fotosDepois << (q.value(0).toString().isEmpty() ? QString() : QString::fromLatin1(Banco::lerFoto(q.value(0).toString(), SemLimite).toHex()));
    QCOMPARE(fotosDepois, fotosAntes);
    // Ten of the thirteen have no photo. Without this check, two lists of empty texts would also
    // compare as equal.
    QCOMPARE(fotosDepois.count(QString()), 10);

    // Exported again, the file is the same, byte for byte.
    plataforma.textos.enqueue(pasta.path() + QStringLiteral("/de-novo.vcf"));
    // The photos now lie in another folder, so an equal file also shows that nothing in a card
    // depends on where its photo is kept.
    exportarContatos(nullptr);
    QCOMPARE(Ambiente::lerArquivo(pasta.path() + QStringLiteral("/de-novo.vcf")), arquivo);
}

void tst_contacts_transfer::exportarSomenteOsExibidos_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("resposta");
    QTest::addColumn<int>("exportados");
    QTest::newRow("only those shown") << QMessageBox::Yes << 2;
    QTest::newRow("all") << QMessageBox::No << 3;
    // -1 stands for no export at all, which the test tells apart from a file with no contacts.
    QTest::newRow("cancel") << QMessageBox::Cancel << -1;
}

void tst_contacts_transfer::exportarSomenteOsExibidos()
{
    QFETCH(QMessageBox::StandardButton, resposta);
    QFETCH(int, exportados);
    importar(fixture("google.csv"), pasta.path());
    PlataformaFalsa plataforma;
    frmcontato *lista = mostrar<frmcontato>();
    lista->Carregartudo();
    // The letters "ci" occur in two of the three imported names, inside "Márcia" and "Oficina",
    // and not in the third. The search need not be over when the keys are sent, hence the wait on
    // the count.
    QTest::keyClicks(lista->findChild<QLineEdit *>(QStringLiteral("txtbusca")), QStringLiteral("ci"));
    QTRY_COMPARE(lista->findChild<ListaTabela *>(QStringLiteral("lstcontato"))->contagem(), 2);

    const QString caminho = pasta.path() + QStringLiteral("/filtrados.vcf");
    // The folder is shared by the data rows, so the file of the row before has to go, or its cards
    // could be counted again.
    QFile::remove(caminho);
    // Answers to questions and paths for dialogs wait in separate queues: the question about the
    // filter takes this one first, and the save dialog then takes the path.
    plataforma.respostas.enqueue(resposta);
    plataforma.textos.enqueue(caminho);
    exportarContatos(lista);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("A lista de contatos está filtrada. Deseja exportar somente os 2 contatos exibidos?\n"
                            "Responda Não para exportar todos os contatos."));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Question);
    // Cancelling the question ends the export before a save dialog opens, so the queued path stays
    // unused and the question is the only message.
    if (exportados < 0) {
        QCOMPARE(plataforma.mensagens.size(), 1);
        QVERIFY(plataforma.dialogos.isEmpty());
        return;
    }
    QCOMPARE(Ambiente::lerArquivo(caminho).count("BEGIN:VCARD"), exportados);
    QCOMPARE(plataforma.mensagens[1].texto, QStringLiteral("%1 contatos exportados para %2.").arg(exportados).arg(caminho));

    // The whole list asks nothing.
    plataforma.mensagens.clear();
    // Loading everything drops the filter, so the single message left is the result of the export.
    lista->Carregartudo();
    plataforma.textos.enqueue(caminho);
    exportarContatos(lista);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(Ambiente::lerArquivo(caminho).count("BEGIN:VCARD"), 3);
}

void tst_contacts_transfer::exportarFalhaAoGravar()
{
    importar(fixture("google.csv"), pasta.path());
    const QString caminho = pasta.path() + QStringLiteral("/antigo.vcf");
    QFile antigo(caminho);
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    antigo.write("antes");
    antigo.close();
    PlataformaFalsa plataforma;
    // A folder that does not exist: the message says so, and an old file is never half overwritten.
    plataforma.textos.enqueue(pasta.path() + QStringLiteral("/nao/existe.vcf"));
    // Nobody created the folder `nao`, so the destination cannot be opened for writing.
    exportarContatos(nullptr);
    QCOMPARE(plataforma.mensagens.size(), 1);
    // Only the beginning is compared, since the reason that follows comes from the failure itself.
    QVERIFY(plataforma.mensagens[0].texto.startsWith(
        QStringLiteral("Ocorreu o seguinte erro ao tentar exportar os contatos: ")));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Critical);
    QCOMPARE(Ambiente::lerArquivo(caminho), QByteArray("antes"));
}

void tst_contacts_transfer::fotoLigadaPeloMenu()
{
    // Chosen in the dialog as a person does: the pictures beside that file are read.
    PlataformaFalsa plataforma;
    const QTemporaryDir base;
    const QByteArray png = Ambiente::lerArquivo(fixture("foto.png"));
    gravarArquivo(base.path() + QStringLiteral("/foto.png"), png);
    const QString cartao = base.path() + QStringLiteral("/cartao.vcf");
    // The card holds only a link to its picture, as an encoded file URL, so the import has to read
    // the file `foto.png` lying beside the card.
    gravarArquivo(cartao, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nPHOTO;VALUE=uri:"
                              + QUrl::fromLocalFile(base.path() + QStringLiteral("/foto.png")).toEncoded()
                              + "\r\nEND:VCARD\r\n");
    ConectarBanco();
    plataforma.textos.enqueue(cartao);
    importarContatos(nullptr);
    const QString local = valor(QStringLiteral("Ana"), "local");
    QCOMPARE(fotoGuardada(local, pastaFotos()), png);
}

// `tipo` chooses what is put at the path and is also the end of its name; nothing is created for
// "nada".
void tst_contacts_transfer::arquivoQueNaoAbre_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("motivo"); // %1: the path
    const QString naoAbre = QStringLiteral("não foi possível abrir o arquivo %1.");
    QTest::newRow("a pipe") << "fifo" << naoAbre;
    QTest::newRow("a folder") << "pasta" << naoAbre;
    QTest::newRow("missing") << "nada" << naoAbre;
    QTest::newRow("over the limit") << "enorme" << QStringLiteral("o arquivo %1 tem mais de 16 GB.");
}

void tst_contacts_transfer::arquivoQueNaoAbre()
{
    QFETCH(QString, tipo);
    QFETCH(QString, motivo);
    const QString caminho = pasta.path() + QStringLiteral("/escolhido-") + tipo;
    if (tipo == QLatin1String("fifo")) {
        // A pipe that nobody writes to: a plain open for reading would block until a writer came.
        QCOMPARE(::mkfifo(QFile::encodeName(caminho).constData(), 0600), 0);
    } else if (tipo == QLatin1String("pasta")) {
        QVERIFY(QDir().mkpath(caminho));
    } else if (tipo == QLatin1String("enorme")) {
        // Sparse: it takes no disk.
        QFile enorme(caminho);
        // One byte past the limit: 16 × 1024³ + 1 = 17179869185 bytes. The size alone must be
        // enough to refuse it.
        QVERIFY(enorme.open(QIODevice::WriteOnly) && enorme.resize(16LL * 1024 * 1024 * 1024 + 1));
    }
    // The path may be a file, a pipe, a folder or nothing. Both calls are made and the one that
    // does not fit simply fails, so nothing is left in the shared folder, even after a failed
    // check.
    auto apagar = qScopeGuard([&] {
        QFile::remove(caminho);
        QDir().rmdir(caminho);
    });
    PlataformaFalsa plataforma;
    plataforma.textos.enqueue(caminho);
    QElapsedTimer relogio;
    relogio.start();
    importarContatos(nullptr);
    // The bound shows that the import neither waited on the pipe nor read through the huge file.
    QVERIFY(relogio.elapsed() < 3000);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("Ocorreu o seguinte erro ao tentar importar os contatos: ") + motivo.arg(caminho));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Critical);
}

LUMARO_TEST_MAIN(tst_contacts_transfer)
#include "tst_contacts_transfer.moc"
