<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ko_KR">
<context>
    <name>ActionPresenters</name>
    <message>
        <location filename="../src/views/cards/actionpresenters.cpp" line="+69"/>
        <source>텍스트 편집</source>
        <translation>Edit text</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>파일 정보 수정</source>
        <translation>Edit file details</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>확인</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AppCommandLine</name>
    <message>
        <location filename="../src/app/appcommandline.cpp" line="+34"/>
        <source>--update-feed-url: http나 https 주소가 아닙니다: %1</source>
        <translation>--update-feed-url: not an http or https address: %1</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>파일이 없습니다: %1</source>
        <translation>no such file: %1</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>사용법: corvane [옵션]... [파일]...
트레이에서 쓰는 잠깐 머무는 파일과 메모 보드입니다.
주어진 파일은 실행 중인 프로그램의 업로드 목록에 추가됩니다.

  --backend-url URL      이번 실행에 쓸 백엔드 프로젝트 주소
  --anon-key KEY         이번 실행에 쓸 백엔드 공개(anon) 키
  --site-url URL         이번 실행에 쓸 서비스 웹 사이트 주소
  --update-feed-url URL  이번 실행에 쓸 업데이트 피드 주소
  --version              버전을 출력하고 끝냅니다
  --help                 이 도움말을 출력하고 끝냅니다
</source>
        <translation>Usage: corvane [OPTION]... [FILE]...
Tray client for a personal board of short-lived files and notes.
Files given are queued for upload in the running program.

  --backend-url URL      backend project address for this run
  --anon-key KEY         backend public (anonymous) key for this run
  --site-url URL         service web site address for this run
  --update-feed-url URL  update feed address for this run
  --version              print the version and exit
  --help                 print this help and exit
</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>corvane: %1 (corvane --help 참고)
</source>
        <translation>corvane: %1 (see corvane --help)
</translation>
    </message>
</context>
<context>
    <name>AreaPickerWindow</name>
    <message>
        <location filename="../src/views/capture/areapickerwindow.cpp" line="+28"/>
        <location line="+1"/>
        <source>스크린샷 영역 선택</source>
        <translation>Select screenshot area</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>끌어서 영역을 고르세요 · Enter 화면 전체 · Esc 취소</source>
        <translation>Drag to select an area · Enter for the whole screen · Esc to cancel</translation>
    </message>
</context>
<context>
    <name>AuthService</name>
    <message>
        <location filename="../src/session/authservice.cpp" line="+19"/>
        <source>로그인에 실패했습니다. 잠시 후 다시 시도해주세요</source>
        <translation>Sign-in failed. Please try again in a moment.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>PIN 확인에 실패했습니다. 다시 시도해주세요.</source>
        <translation>Could not check the PIN. Please try again.</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>아이디와 4자리 PIN을 입력하세요.</source>
        <translation>Enter your username and 4-digit PIN.</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>존재하지 않는 아이디입니다</source>
        <translation>No account with this username</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>PIN이 일치하지 않습니다 (남은 시도 %n회)</source>
        <translation>
            <numerusform>Wrong PIN (%n attempt left)</numerusform>
            <numerusform>Wrong PIN (%n attempts left)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>PIN을 %1회 잘못 입력하여 %n분간 잠겼습니다</source>
        <translation>
            <numerusform>Wrong PIN entered %1 times; locked for %n minute</numerusform>
            <numerusform>Wrong PIN entered %1 times; locked for %n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>PIN 입력이 잠겨 있습니다. 약 %n분 후 다시 시도해주세요</source>
        <translation>
            <numerusform>PIN entry is locked. Try again in about %n minute</numerusform>
            <numerusform>PIN entry is locked. Try again in about %n minutes</numerusform>
        </translation>
    </message>
    <message>
        <location line="+39"/>
        <source>4자리 숫자 PIN을 입력하세요.</source>
        <translation>Enter your 4-digit PIN.</translation>
    </message>
    <message numerus="yes">
        <location line="+23"/>
        <source>잘못된 PIN입니다. %n번의 기회가 남았습니다.</source>
        <translation>
            <numerusform>Wrong PIN. %n attempt left.</numerusform>
            <numerusform>Wrong PIN. %n attempts left.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>PIN 입력이 차단되었습니다. %n분 후 다시 시도해주세요.</source>
        <translation>
            <numerusform>PIN entry is blocked. Try again in %n minute.</numerusform>
            <numerusform>PIN entry is blocked. Try again in %n minutes.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BackendConfig</name>
    <message>
        <location filename="../src/backend/backendconfig.cpp" line="+73"/>
        <source>--backend-url에는 http(s) 주소를 적어야 합니다</source>
        <translation>--backend-url must be an http(s) address</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>--site-url에는 http(s) 주소를 적어야 합니다</source>
        <translation>--site-url must be an http(s) address</translation>
    </message>
</context>
<context>
    <name>BackendError</name>
    <message>
        <location filename="../src/backend/backenderror.cpp" line="+51"/>
        <source>서버가 오류로 응답했습니다 (HTTP %1).</source>
        <translation>The server answered with an error (HTTP %1).</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>서버의 응답을 읽을 수 없습니다.</source>
        <translation>Could not read the server&apos;s answer.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>로그인되어 있지 않습니다. 다시 로그인해 주세요.</source>
        <translation>You are not signed in. Please sign in again.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>로그인 세션이 끝났습니다. 다시 로그인해 주세요.</source>
        <translation>Your session has ended. Please sign in again.</translation>
    </message>
</context>
<context>
    <name>BusyIndicator</name>
    <message>
        <location filename="../src/views/design/busyindicator.cpp" line="+12"/>
        <source>진행 중</source>
        <translation>In progress</translation>
    </message>
</context>
<context>
    <name>CardActions</name>
    <message>
        <location filename="../src/views/cards/cardactions.cpp" line="+74"/>
        <source>열기</source>
        <translation>Open</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>복사</source>
        <translation>Copy</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>링크 복사</source>
        <translation>Copy link</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>QR 코드</source>
        <translation>QR code</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>수정</source>
        <translation>Edit</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>재활성화</source>
        <translation>Reactivate</translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+84"/>
        <source>삭제</source>
        <translation>Delete</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>이 파일을 삭제할까요?</source>
        <translation>Delete this file?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CliArguments</name>
    <message>
        <location filename="../src/cli/cliarguments.cpp" line="+45"/>
        <source>사용법: corvane-cli [옵션]... 명령 [인수]...
데스크톱 프로그램의 로그인과 설정으로 터미널에서 Corvane 보드를 다룹니다.

옵션 (명령 앞에):
  --backend-url URL  이번 실행에 쓸 백엔드 프로젝트 주소
  --anon-key KEY     이번 실행에 쓸 백엔드 공개(anon) 키
  --site-url URL     이번 실행에 쓸 서비스 웹 사이트 주소
  --pin-stdin        PIN을 표준 입력에서 한 줄로 읽습니다
  --help             이 도움말을 출력하고 끝냅니다
  --version          버전을 출력하고 끝냅니다

명령:
  login USERNAME     로그인합니다. PIN은 화면에 보이지 않게 묻습니다
  logout             로그아웃합니다
  whoami             아이디, 플랜, 활성 파일 수 / 한도
  ls [--json]        보드를 최신 순으로 보여 줍니다
  put FILE... [--hours N] [--memo TEXT] [--link]
                     파일을 올립니다. --link를 주면 마지막 파일 카드의
                     링크만 출력합니다
  note TEXT|- [--title T] [--hours N]
                     메모를 올립니다. &quot;-&quot;는 표준 입력에서 텍스트를 읽습니다
  get CARD_ID [--dir DIR]
                     카드의 파일을 DIR(기본: 다운로드 폴더)에 받고
                     저장한 경로를 출력합니다
  rm CARD_ID         카드를 삭제합니다
  edit CARD_ID [--title T] [--text T | --memo M]
                     카드의 제목, 메모의 텍스트나 파일의 메모를 바꿉니다.
                     PIN을 다시 묻습니다
  reactivate CARD_ID
                     플랜이 허락하면 카드를 다시 활성화합니다.
                     PIN을 다시 묻습니다
  link CARD_ID       파일 카드를 공유하는 링크를 출력합니다
  qr CARD_ID [--png FILE]
                     카드의 링크를 터미널에 QR 코드로 그리거나
                     FILE에 PNG 이미지로 저장합니다
</source>
        <translation>Usage: corvane-cli [OPTION]... COMMAND [ARGS]...
Works on the Corvane board from a terminal, with the desktop program&apos;s sign-in and settings.

Options (before the command):
  --backend-url URL  backend project address for this run
  --anon-key KEY     backend public (anonymous) key for this run
  --site-url URL     service web site address for this run
  --pin-stdin        read the PIN as one line from standard input
  --help             print this help and exit
  --version          print the version and exit

Commands:
  login USERNAME     sign in; the PIN is asked without echo
  logout             sign out
  whoami             username, plan, active count / limit
  ls [--json]        the board, newest first
  put FILE... [--hours N] [--memo TEXT] [--link]
                     upload files; with --link print only the link of the
                     last file&apos;s card
  note TEXT|- [--title T] [--hours N]
                     post a note; &quot;-&quot; reads the text from standard input
  get CARD_ID [--dir DIR]
                     download a card&apos;s file into DIR (default: the Downloads
                     folder) and print the saved path
  rm CARD_ID         remove a card
  edit CARD_ID [--title T] [--text T | --memo M]
                     change a card&apos;s title, a note&apos;s text or a file&apos;s memo;
                     asks the PIN again
  reactivate CARD_ID
                     reactivate a card where its plan allows; asks the PIN again
  link CARD_ID       print the link a file card is shared by
  qr CARD_ID [--png FILE]
                     draw the card&apos;s link as a QR code in the terminal, or
                     write it to FILE as a PNG image
</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>corvane-cli: %1 (corvane-cli --help 참고)
</source>
        <translation>corvane-cli: %1 (see corvane-cli --help)
</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>명령이 없습니다</source>
        <translation>no command</translation>
    </message>
    <message>
        <location line="+6"/>
        <location filename="../src/cli/clicommands.cpp" line="+72"/>
        <source>알 수 없는 명령입니다: %1</source>
        <translation>unknown command %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 명령에는 --%2 옵션을 쓸 수 없습니다</source>
        <translation>%1 does not take --%2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 명령의 인수 개수가 맞지 않습니다</source>
        <translation>wrong number of arguments for %1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>--hours에는 시간을 자연수로 적어야 합니다</source>
        <translation>--hours needs a whole number of hours</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>edit에는 --text와 --memo 중 하나만 쓸 수 있습니다</source>
        <translation>edit takes --text or --memo, not both</translation>
    </message>
</context>
<context>
    <name>CliCommands</name>
    <message>
        <location filename="../src/cli/clicommands.cpp" line="+41"/>
        <source>로그인이 필요합니다</source>
        <translation>Sign in first</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>이 파일은 삭제되었습니다</source>
        <translation>This file has been deleted</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>--hours는 플랜의 기간 중 하나여야 합니다: %1</source>
        <translation>--hours must be one of the plan&apos;s durations: %1</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>읽을 수 있는 파일이 아닙니다: %1</source>
        <translation>%1 is not a readable file</translation>
    </message>
    <message>
        <location line="+35"/>
        <location line="+31"/>
        <source>업로드 완료</source>
        <translation>Upload complete</translation>
    </message>
    <message>
        <location line="-16"/>
        <source>텍스트는 비어 있지 않고 %1자를 넘지 않아야 합니다</source>
        <translation>the text must not be empty nor longer than %1 characters</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>폴더가 아닙니다: %1</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>“%1” 폴더를 만들 수 없습니다.</source>
        <translation>Could not create the folder “%1”.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>파일을 불러오지 못했습니다.</source>
        <translation>Could not load the files.</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>PIN 확인</source>
        <translation>Confirm PIN</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>메모 카드에는 --memo가 아니라 --text를 씁니다</source>
        <translation>a text card has --text, not --memo</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>파일 카드에는 --text가 아니라 --memo를 씁니다</source>
        <translation>a file card has --memo, not --text</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>제목이 비어 있으면 안 됩니다</source>
        <translation>the title must not be empty</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>메모 카드의 텍스트가 비어 있으면 안 됩니다</source>
        <translation>a text card&apos;s text must not be empty</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>주소가 너무 길어 QR 코드로 만들 수 없습니다.</source>
        <translation>The address is too long for a QR code.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>“%1” 파일을 쓸 수 없습니다.</source>
        <translation>Cannot write the file “%1”.</translation>
    </message>
</context>
<context>
    <name>ClipboardImageFolder</name>
    <message>
        <location filename="../src/transfers/clipboardimagefolder.cpp" line="+23"/>
        <source>클립보드 이미지</source>
        <translation>Clipboard image</translation>
    </message>
</context>
<context>
    <name>ConnectionProblem</name>
    <message>
        <location filename="../src/backend/connectionproblem.cpp" line="+23"/>
        <source>로컬 서버(localbase)에 연결할 수 없습니다. 서버가 실행 중이 아닙니다. &apos;systemctl --user start corvane-localbase&apos; 또는 &apos;localbase serve&apos;로 서버를 시작하세요.</source>
        <translation>Cannot reach the local server (localbase): it is not running. Start it with &apos;systemctl --user start corvane-localbase&apos; or &apos;localbase serve&apos;.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>서버가 앱의 API 키를 거부했습니다. 서버 키 설정이 올바르지 않으니 다시 시도해도 해결되지 않습니다. 서버의 anon 키(--anon-key)를 확인하세요.</source>
        <translation>The server refused the app&apos;s API key. The key setting is wrong, so trying again will not help. Check the server&apos;s anon key (--anon-key).</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>키링(Secret Service)을 사용할 수 없어 로그인 정보를 보관할 수 없습니다. 데스크톱 세션에서 실행하거나 키링(gnome-keyring 등)을 시작하세요.</source>
        <translation>No keyring (Secret Service) is available, so your sign-in cannot be kept. Run in a desktop session or start a keyring (such as gnome-keyring).</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>키링에서 로그인 정보를 읽지 못했습니다. 잠시 후 다시 시도합니다.</source>
        <translation>Could not read your sign-in from the keyring. Trying again shortly.</translation>
    </message>
</context>
<context>
    <name>DashboardView</name>
    <message>
        <location filename="../src/views/dashboard/dashboardview.cpp" line="+111"/>
        <location line="+1"/>
        <source>텍스트 업로드</source>
        <translation>Upload text</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+1"/>
        <source>클립보드</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>클립보드 내용(파일·이미지·텍스트)으로 업로드</source>
        <translation>Upload what is on the clipboard (files, image or text)</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>아직 파일이 없습니다</source>
        <translation>No files yet</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>로그아웃</source>
        <translation>Sign out</translation>
    </message>
</context>
<context>
    <name>DesktopShortcuts</name>
    <message>
        <location filename="../src/views/shell/desktopshortcuts.cpp" line="+24"/>
        <source>클립보드에서 업로드</source>
        <translation>Upload from clipboard</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>스크린샷 업로드</source>
        <translation>Upload screenshot</translation>
    </message>
    <message>
        <location line="+102"/>
        <source>단축키: </source>
        <translation>Shortcut: </translation>
    </message>
    <message>
        <location line="+4"/>
        <source>꺼짐</source>
        <translation>Off</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>데스크톱에 등록하는 중</source>
        <translation>Registering with the desktop</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>지정되지 않음</source>
        <translation>Not assigned</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>다른 프로그램이 사용 중</source>
        <translation>Used by another program</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>이 데스크톱은 전역 단축키를 제공하지 않습니다</source>
        <translation>This desktop does not offer global shortcuts</translation>
    </message>
</context>
<context>
    <name>DownloadModel</name>
    <message>
        <location filename="../src/transfers/downloadmodel.cpp" line="+111"/>
        <source>“%1” 폴더에 저장할 수 없습니다. 폴더가 있는지, 쓰기 권한이 있는지 확인해 주세요.</source>
        <translation>Cannot save to the folder “%1”. Check that it exists and that you can write to it.</translation>
    </message>
    <message>
        <location line="+180"/>
        <source>파일을 저장하지 못했습니다. 저장 공간이 남아 있는지 확인해 주세요.</source>
        <translation>Could not save the file. Check that there is space left on the disk.</translation>
    </message>
</context>
<context>
    <name>DownloadPresenter</name>
    <message>
        <location filename="../src/views/cards/downloadpresenter.cpp" line="+10"/>
        <source>완료</source>
        <translation>Done</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>다운로드 완료</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>다운로드 완료 — 파일 관리자에서 보기</source>
        <translation>Downloaded — show in the file manager</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>재시도</source>
        <translation>Retry</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>다운로드 재시도</source>
        <translation>Retry download</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>다운로드에 실패했습니다 — 클릭해서 다시 시도</source>
        <translation>Download failed — click to try again</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+1"/>
        <source>다운로드 중</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+1"/>
        <source>다운로드</source>
        <translation>Download</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Downloads 폴더에 저장</source>
        <translation>Save to the Downloads folder</translation>
    </message>
</context>
<context>
    <name>DownloadState</name>
    <message>
        <location filename="../src/transfers/downloadstate.cpp" line="+5"/>
        <source>다운로드에 실패했습니다</source>
        <translation>Download failed</translation>
    </message>
</context>
<context>
    <name>DropItem</name>
    <message>
        <location filename="../src/transfers/dropitem.cpp" line="+30"/>
        <source>이 컴퓨터의 파일이 아닙니다.</source>
        <translation>Not a file on this computer.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>파일을 찾을 수 없습니다.</source>
        <translation>File not found.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>폴더는 올릴 수 없습니다.</source>
        <translation>Folders cannot be uploaded.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>일반 파일이 아니어서 올릴 수 없습니다.</source>
        <translation>Not a regular file, so it cannot be uploaded.</translation>
    </message>
</context>
<context>
    <name>DropZone</name>
    <message>
        <location filename="../src/views/dashboard/dropzone.cpp" line="+25"/>
        <location line="+64"/>
        <source>파일을 끌어다 놓거나 클릭해서 선택</source>
        <translation>Drop files here or click to choose</translation>
    </message>
    <message>
        <location line="-63"/>
        <source>파일 업로드…</source>
        <translation>Upload files…</translation>
    </message>
</context>
<context>
    <name>FilePreviewPane</name>
    <message>
        <location filename="../src/views/viewer/filepreviewpane.cpp" line="+42"/>
        <source>파일이 길어 앞부분 256 KiB만 보여 줍니다.</source>
        <translation>The file is long; only the first 256 KiB are shown.</translation>
    </message>
</context>
<context>
    <name>GearButton</name>
    <message>
        <location filename="../src/views/design/gearbutton.cpp" line="+19"/>
        <location line="+1"/>
        <source>설정</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>HttpResponse</name>
    <message>
        <location filename="../src/backend/httptransport.cpp" line="+35"/>
        <source>서버가 제때 응답하지 않았습니다. 잠시 후 다시 시도해 주세요.</source>
        <translation>The server did not answer in time. Please try again in a moment.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>서버가 연결을 거부했습니다. 잠시 후 다시 시도해 주세요.</source>
        <translation>The server refused the connection. Please try again in a moment.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>서버와의 연결이 끊어졌습니다.</source>
        <translation>The connection to the server was lost.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>서버를 찾을 수 없습니다. 인터넷 연결을 확인해 주세요.</source>
        <translation>Cannot find the server. Check your internet connection.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>요청이 취소되었습니다.</source>
        <translation>The request was cancelled.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>네트워크 오류가 발생했습니다.</source>
        <translation>A network error occurred.</translation>
    </message>
</context>
<context>
    <name>LoginView</name>
    <message>
        <location filename="../src/views/dashboard/loginview.cpp" line="+93"/>
        <location line="+3"/>
        <source>아이디</source>
        <translation>Username</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>아이디 입력</source>
        <translation>Enter username</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+1"/>
        <source>PIN (4자리)</source>
        <translation>PIN (4 digits)</translation>
    </message>
    <message>
        <location line="-50"/>
        <source>로그인</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <location line="+81"/>
        <source>아직 계정이 없으세요?</source>
        <translation>Don&apos;t have an account yet?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>가입하기 →</source>
        <translation>Sign up →</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+108"/>
        <source>PIN을 잊으셨나요?</source>
        <translation>Forgot your PIN?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>PIN 재설정은 웹에서 Google 계정 인증으로 진행됩니다</source>
        <translation>Reset your PIN on the web by verifying your Google account</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>웹 열기</source>
        <translation>Open website</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <location filename="../src/views/shell/mainmenu.cpp" line="+58"/>
        <location line="+100"/>
        <source>로그인…</source>
        <translation>Sign in…</translation>
    </message>
    <message>
        <location line="-98"/>
        <source>파일 업로드…</source>
        <translation>Upload files…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>클립보드에서 업로드</source>
        <translation>Upload from clipboard</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>스크린샷 업로드…</source>
        <translation>Upload screenshot…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>텍스트 업로드…</source>
        <translation>Upload text…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>웹에서 보기</source>
        <translation>View on the web</translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+2"/>
        <source>설정</source>
        <translation>Settings</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>로그인 시 자동 시작</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Dock에 표시</source>
        <translation>Show in taskbar</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>베타 업데이트 받기</source>
        <translation>Get beta updates</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>업로드 후 링크 복사</source>
        <translation>Copy link after upload</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>업데이트 확인</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Corvane 종료</source>
        <translation>Quit Corvane</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>로그인이 필요합니다</source>
        <translation>Sign in first</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>대시보드 열기</source>
        <translation>Open dashboard</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>전역 단축키 사용</source>
        <translation>Use global shortcuts</translation>
    </message>
</context>
<context>
    <name>MarkdownView</name>
    <message>
        <location filename="../src/views/viewer/markdownview.cpp" line="+15"/>
        <source>내용</source>
        <translation>Content</translation>
    </message>
</context>
<context>
    <name>MonoTextView</name>
    <message>
        <location filename="../src/views/viewer/monotextview.cpp" line="+16"/>
        <source>내용</source>
        <translation>Content</translation>
    </message>
</context>
<context>
    <name>NodeActionModel</name>
    <message>
        <location filename="../src/board/nodeactionmodel.cpp" line="+17"/>
        <source>재활성화할 수 없어요</source>
        <translation>Cannot reactivate</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>PIN 확인</source>
        <translation>Confirm PIN</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>수정에 실패했습니다.</source>
        <translation>Could not save the changes.</translation>
    </message>
    <message numerus="yes">
        <location line="+60"/>
        <source>PIN 입력이 차단되었습니다. %n분 후 다시 시도해주세요.</source>
        <translation>
            <numerusform>PIN entry is blocked. Try again in %n minute.</numerusform>
            <numerusform>PIN entry is blocked. Try again in %n minutes.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NodeEditForm</name>
    <message>
        <location filename="../src/views/cards/nodeeditform.cpp" line="+54"/>
        <source>파일 정보 수정</source>
        <translation>Edit file details</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>텍스트 편집</source>
        <translation>Edit text</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>타이틀과 메모를 수정하세요</source>
        <translation>Edit the title and memo</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>타이틀과 내용을 수정하세요</source>
        <translation>Edit the title and content</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+8"/>
        <location line="+1"/>
        <source>제목</source>
        <translation>Title</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>메모 (선택사항)</source>
        <translation>Memo (optional)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>내용</source>
        <translation>Content</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>파일에 대한 간단한 설명을 작성하세요</source>
        <translation>Write a short description of the file</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+1"/>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+1"/>
        <source>저장</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>NodeFormatting</name>
    <message>
        <location filename="../src/board/nodeformatting.cpp" line="+74"/>
        <source>방금 전</source>
        <translation>Just now</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n분 전</source>
        <translation>
            <numerusform>%n minute ago</numerusform>
            <numerusform>%n minutes ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n시간 전</source>
        <translation>
            <numerusform>%n hour ago</numerusform>
            <numerusform>%n hours ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n일 전</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
    <message>
        <location line="+19"/>
        <source>만료됨</source>
        <translation>Expired</translation>
    </message>
    <message numerus="yes">
        <location line="+7"/>
        <source>%n분 후 만료</source>
        <translation>
            <numerusform>Expires in %n minute</numerusform>
            <numerusform>Expires in %n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%n시간 후 만료</source>
        <translation>
            <numerusform>Expires in %n hour</numerusform>
            <numerusform>Expires in %n hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n일 후 만료</source>
        <translation>
            <numerusform>Expires in %n day</numerusform>
            <numerusform>Expires in %n days</numerusform>
        </translation>
    </message>
    <message>
        <location line="+25"/>
        <source>1시간 미만</source>
        <translation>Under 1 hour</translation>
    </message>
    <message numerus="yes">
        <location line="+5"/>
        <source>%n개월</source>
        <translation>
            <numerusform>%n month</numerusform>
            <numerusform>%n months</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n주</source>
        <translation>
            <numerusform>%n week</numerusform>
            <numerusform>%n weeks</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n일</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n시간</source>
        <translation>
            <numerusform>%n hour</numerusform>
            <numerusform>%n hours</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NodeListView</name>
    <message>
        <location filename="../src/views/dashboard/nodelistview.cpp" line="+31"/>
        <source>파일 목록</source>
        <translation>Files</translation>
    </message>
</context>
<context>
    <name>NodeRowDelegate</name>
    <message>
        <location filename="../src/views/dashboard/noderowdelegate.cpp" line="+66"/>
        <location line="+96"/>
        <source>재활성화</source>
        <translation>Reactivate</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>삭제</source>
        <translation>Delete</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>24시간 동안 다시 활성화</source>
        <translation>Reactivate for 24 hours</translation>
    </message>
</context>
<context>
    <name>NodeStore</name>
    <message>
        <location filename="../src/board/nodestore.cpp" line="+22"/>
        <source>파일을 불러오지 못했습니다.</source>
        <translation>Could not load the files.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>삭제에 실패했습니다.</source>
        <translation>Could not delete.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>보드를 불러오지 못했습니다.</source>
        <translation>Could not load the board.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>재활성화 가능 기간이 지났습니다.</source>
        <translation>The time to reactivate has passed.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>활성 파일 한도에 도달했습니다 (%1/%2). 재활성화하려면 다른 파일을 삭제하세요.</source>
        <translation>You have reached your active file limit (%1/%2). Delete another file to reactivate this one.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>현재 플랜에서는 재활성화를 사용할 수 없습니다.</source>
        <translation>Your plan does not include reactivation.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>재활성화에 실패했습니다.</source>
        <translation>Could not reactivate.</translation>
    </message>
</context>
<context>
    <name>NodeVM</name>
    <message>
        <location filename="../src/board/nodevm.cpp" line="+20"/>
        <source>제목 없음</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>텍스트</source>
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>PdfPreview</name>
    <message>
        <location filename="../src/views/viewer/pdfpreview.cpp" line="+25"/>
        <source>이전 페이지</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>다음 페이지</source>
        <translation>Next page</translation>
    </message>
</context>
<context>
    <name>PinConfirmSheet</name>
    <message>
        <location filename="../src/views/cards/pinconfirmsheet.cpp" line="+27"/>
        <location line="+26"/>
        <location line="+24"/>
        <source>PIN 확인</source>
        <translation>Confirm PIN</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>보안을 위해 PIN을 다시 입력해주세요</source>
        <translation>For your security, enter your PIN again</translation>
    </message>
    <message>
        <location line="-18"/>
        <source>PIN (4자리)</source>
        <translation>PIN (4 digits)</translation>
    </message>
    <message>
        <location line="+42"/>
        <location line="+1"/>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+1"/>
        <source>확인 (동작 확정)</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>QrCodeWindow</name>
    <message>
        <location filename="../src/views/viewer/qrcodewindow.cpp" line="+22"/>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+9"/>
        <location line="+63"/>
        <source>QR 코드</source>
        <translation>QR code</translation>
    </message>
    <message>
        <location line="-51"/>
        <source>주소</source>
        <translation>Address</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>주소가 너무 길어 QR 코드로 만들 수 없습니다.</source>
        <translation>The address is too long for a QR code.</translation>
    </message>
</context>
<context>
    <name>QtDialogs</name>
    <message>
        <location filename="../src/views/shell/qtdialogs.cpp" line="+77"/>
        <location line="+1"/>
        <source>확인</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ScreenshotUpload</name>
    <message>
        <location filename="../src/views/capture/screenshotupload.cpp" line="+52"/>
        <source>스크린샷</source>
        <translation>Screenshot</translation>
    </message>
    <message>
        <location line="+36"/>
        <location line="+58"/>
        <location line="+5"/>
        <source>스크린샷을 찍지 못했습니다.</source>
        <translation>Could not take the screenshot.</translation>
    </message>
    <message>
        <location line="-53"/>
        <source>스크린샷이 허용되지 않았습니다.</source>
        <translation>The screenshot was not allowed.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>스크린샷을 찍는 동안 데스크톱 포털이 종료되었습니다. 다시 시도해 주세요.</source>
        <translation>The desktop portal quit while taking the screenshot. Please try again.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>사진 폴더(%1)를 만들 수 없어 데스크톱이 스크린샷을 저장하지 못했습니다.</source>
        <translation>The desktop could not save the screenshot because the Pictures folder (%1) could not be created.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>이 데스크톱에서는 스크린샷을 찍을 수 없습니다.</source>
        <translation>Screenshots are not available on this desktop.</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>스크린샷 업로드</source>
        <translation>Upload screenshot</translation>
    </message>
</context>
<context>
    <name>ShellController</name>
    <message>
        <location filename="../src/views/shell/shellcontroller.cpp" line="+151"/>
        <source>“%1”: %2</source>
        <translation>“%1”: %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>올릴 수 없는 파일이 있습니다</source>
        <translation>Some files cannot be uploaded</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>올리지 않은 파일이 있습니다</source>
        <translation>Some files were not uploaded</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>로그인 세션이 끝난 사용자가 올리려던 파일이라 목록에서 뺐습니다:
%1</source>
        <translation>These files were queued by a user whose session ended, so they were taken off the list:
%1</translation>
    </message>
</context>
<context>
    <name>TextCopyModel</name>
    <message>
        <location filename="../src/board/textcopymodel.cpp" line="+13"/>
        <source>텍스트를 복사했어요.</source>
        <translation>Text copied.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>링크를 복사했어요.</source>
        <translation>Link copied.</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>텍스트 카드에는 링크가 없습니다.</source>
        <translation>Text cards have no link.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>만료된 카드의 링크는 공유할 수 없습니다.</source>
        <translation>An expired card’s link cannot be shared.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>이 카드에는 아직 공유할 링크가 없습니다.</source>
        <translation>This card has no link to share yet.</translation>
    </message>
</context>
<context>
    <name>TextUploadModel</name>
    <message>
        <location filename="../src/transfers/textuploadmodel.cpp" line="+12"/>
        <source>텍스트 생성에 실패했습니다.</source>
        <translation>Could not create the text.</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>내용을 입력해 주세요.</source>
        <translation>Please enter some content.</translation>
    </message>
    <message numerus="yes">
        <location line="+4"/>
        <source>텍스트는 최대 %Ln자까지 업로드할 수 있습니다.</source>
        <translation>
            <numerusform>Text can be at most %Ln character long.</numerusform>
            <numerusform>Text can be at most %Ln characters long.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TextUploadWindow</name>
    <message>
        <location filename="../src/views/upload/textuploadwindow.cpp" line="+44"/>
        <source>텍스트 업로드</source>
        <translation>Upload text</translation>
    </message>
    <message>
        <location line="+21"/>
        <location line="+3"/>
        <source>제목 (선택)</source>
        <translation>Title (optional)</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>텍스트</source>
        <translation>Text</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+2"/>
        <source>내용</source>
        <translation>Content</translation>
    </message>
    <message>
        <location line="+17"/>
        <location line="+2"/>
        <source>만료</source>
        <translation>Expires</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+1"/>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+1"/>
        <source>업로드</source>
        <translation>Upload</translation>
    </message>
</context>
<context>
    <name>TraylessExit</name>
    <message>
        <location filename="../src/views/shell/traylessexit.cpp" line="+18"/>
        <source>업로드가 끝나면 종료합니다</source>
        <translation>Quitting when the upload ends</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>창을 닫았지만 올리는 중인 파일이 있어 Corvane이 업로드를 마친 뒤 종료합니다.</source>
        <translation>The window is closed, but a file is still uploading: Corvane will quit once the upload is done.</translation>
    </message>
</context>
<context>
    <name>UpdateChecker</name>
    <message>
        <location filename="../src/platform/updatechecker.cpp" line="+18"/>
        <source>업데이트 확인 주소가 설정되어 있지 않습니다.</source>
        <translation>No update address is set.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>업데이트 서버에 연결할 수 없습니다. 잠시 후 다시 시도해 주세요.</source>
        <translation>Cannot reach the update server. Please try again later.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>업데이트 정보를 읽을 수 없습니다.</source>
        <translation>Could not read the update information.</translation>
    </message>
</context>
<context>
    <name>UpdatePresenter</name>
    <message>
        <location filename="../src/views/shell/updatepresenter.cpp" line="+26"/>
        <source>새 버전이 있습니다</source>
        <translation>A new version is available</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Corvane %1을(를) 사용할 수 있습니다. 지금 사용 중인 버전은 %2입니다.</source>
        <translation>Corvane %1 is available. You are using version %2.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>최신 버전입니다</source>
        <translation>You are up to date</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Corvane %1은(는) 최신 버전입니다.</source>
        <translation>Corvane %1 is the latest version.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>업데이트를 확인하지 못했습니다</source>
        <translation>Could not check for updates</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>다운로드 페이지 열기</source>
        <translation>Open download page</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>나중에</source>
        <translation>Later</translation>
    </message>
</context>
<context>
    <name>UploadCoordinator</name>
    <message>
        <location filename="../src/transfers/uploadcoordinator.cpp" line="+144"/>
        <source>업로드에 실패했습니다</source>
        <translation>Upload failed</translation>
    </message>
</context>
<context>
    <name>UploadError</name>
    <message>
        <location filename="../src/transfers/uploaderror.cpp" line="+7"/>
        <source>파일 크기가 너무 큽니다. 최대 %1MB까지 업로드할 수 있습니다.</source>
        <translation>The file is too large. You can upload files of up to %1 MB.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>지원하지 않는 파일 형식입니다. 허용 형식: %1</source>
        <translation>This file type is not supported. Allowed types: %1</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>활성 파일은 %n개까지만 생성할 수 있습니다. 기존 파일을 삭제하거나 만료된 뒤 다시 시도해 주세요.</source>
        <translation>
            <numerusform>You can have at most %n active file. Delete a file or wait for one to expire, then try again.</numerusform>
            <numerusform>You can have at most %n active files. Delete a file or wait for one to expire, then try again.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>보드를 불러오지 못했습니다.</source>
        <translation>Could not load the board.</translation>
    </message>
</context>
<context>
    <name>UploadFailure</name>
    <message>
        <location filename="../src/transfers/uploadfailure.cpp" line="+8"/>
        <source>“%1” 파일을 읽을 수 없습니다.</source>
        <translation>Cannot read the file “%1”.</translation>
    </message>
</context>
<context>
    <name>UploadNotices</name>
    <message>
        <location filename="../src/views/shell/uploadnotices.cpp" line="+72"/>
        <source>업로드 완료</source>
        <translation>Upload complete</translation>
    </message>
    <message numerus="yes">
        <location line="+5"/>
        <source>파일 %n개를 올렸습니다.</source>
        <translation>
            <numerusform>%n file uploaded.</numerusform>
            <numerusform>%n files uploaded.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>업로드 실패</source>
        <translation>Upload failed</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>링크를 복사했습니다.</source>
        <translation>Link copied.</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>파일 %n개를 올렸습니다. 마지막 파일의 링크를 복사했습니다.</source>
        <translation>
            <numerusform>%n file uploaded. Its link is copied.</numerusform>
            <numerusform>%n files uploaded. The last file’s link is copied.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+6"/>
        <source>링크가 준비되었습니다. ‘링크 복사’를 누르면 클립보드에 복사됩니다.</source>
        <translation>The link is ready. Press “Copy link” to put it on the clipboard.</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>파일 %n개를 올렸습니다. 마지막 파일의 링크는 ‘링크 복사’를 누르면 클립보드에 복사됩니다.</source>
        <translation>
            <numerusform>%n file uploaded. Press “Copy link” to put its link on the clipboard.</numerusform>
            <numerusform>%n files uploaded. Press “Copy link” to put the last file’s link on the clipboard.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+29"/>
        <source>업로드에 실패했습니다</source>
        <translation>Upload failed</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>링크 복사</source>
        <translation>Copy link</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>열기</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>UploadService</name>
    <message>
        <location filename="../src/transfers/uploadservice.cpp" line="+27"/>
        <source>파일을 읽을 수 없습니다.</source>
        <translation>Cannot read the file.</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Storage 업로드 실패 (%1) </source>
        <translation>Storage upload failed (%1) </translation>
    </message>
    <message>
        <location line="+40"/>
        <source>잘못된 URL</source>
        <translation>Invalid URL</translation>
    </message>
</context>
<context>
    <name>UploadSheet</name>
    <message>
        <location filename="../src/views/upload/uploadsheet.cpp" line="+66"/>
        <location line="+6"/>
        <location line="+45"/>
        <location line="+15"/>
        <source>업로드</source>
        <translation>Upload</translation>
    </message>
    <message>
        <location line="-30"/>
        <location line="+2"/>
        <source>만료</source>
        <translation>Expires</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+1"/>
        <source>메모 (선택사항)</source>
        <translation>Memo (optional)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>백그라운드에서 계속</source>
        <translation>Continue in background</translation>
    </message>
    <message>
        <location line="+15"/>
        <location line="+1"/>
        <source>업로드 완료</source>
        <translation>Upload complete</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+14"/>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>다시 시도</source>
        <translation>Try again</translation>
    </message>
    <message numerus="yes">
        <location line="+113"/>
        <source>파일 %n개가 기다리고 있습니다. 이 업로드가 끝나면 목록에 추가됩니다.</source>
        <translation>
            <numerusform>%n file is waiting. It joins the list when this upload ends.</numerusform>
            <numerusform>%n files are waiting. They join the list when this upload ends.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>업로드에 실패했습니다</source>
        <translation>Upload failed</translation>
    </message>
</context>
<context>
    <name>ViewerWindow</name>
    <message>
        <location filename="../src/views/viewer/viewerwindow.cpp" line="+59"/>
        <location line="+298"/>
        <source>미리보기</source>
        <translation>Preview</translation>
    </message>
    <message>
        <location line="-264"/>
        <source>이 파일은 삭제되었습니다</source>
        <translation>This file has been deleted</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+1"/>
        <location line="+121"/>
        <location line="+1"/>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
    <message>
        <location line="-83"/>
        <source>복사</source>
        <translation>Copy</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+267"/>
        <source>본문 전체를 클립보드에 복사</source>
        <translation>Copy the whole text to the clipboard</translation>
    </message>
    <message>
        <location line="-266"/>
        <source>수정</source>
        <translation>Edit</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>다운로드</source>
        <translation>Download</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Downloads 폴더에 저장</source>
        <translation>Save to the Downloads folder</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+268"/>
        <source>링크 복사</source>
        <translation>Copy link</translation>
    </message>
    <message>
        <location line="-267"/>
        <source>QR 코드</source>
        <translation>QR code</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>다운로드 중</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>이전 파일</source>
        <translation>Previous file</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>다음 파일</source>
        <translation>Next file</translation>
    </message>
    <message>
        <location line="-27"/>
        <source>내용이 길어 앞부분만 보여 드립니다. 복사하면 전체가 복사됩니다.</source>
        <translation>The text is long, so only the beginning is shown. Copy takes all of it.</translation>
    </message>
    <message>
        <location line="+85"/>
        <source>만료된 파일</source>
        <translation>Expired file</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>내용은 재활성화 후 다시 볼 수 있습니다.</source>
        <translation>Reactivate it to see the content again.</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+1"/>
        <source>재활성화</source>
        <translation>Reactivate</translation>
    </message>
    <message>
        <location line="+204"/>
        <source>제목·내용 수정</source>
        <translation>Edit title and content</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>제목·메모 수정</source>
        <translation>Edit title and memo</translation>
    </message>
</context>
</TS>
