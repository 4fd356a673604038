<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="ko_KR">
<context>
    <name>AuthService</name>
    <message numerus="yes">
        <location filename="../src/session/authservice.cpp" line="+90"/>
        <source>PIN이 일치하지 않습니다 (남은 시도 %n회)</source>
        <translation>
            <numerusform>PIN이 일치하지 않습니다 (남은 시도 %n회)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>PIN을 %1회 잘못 입력하여 %n분간 잠겼습니다</source>
        <translation>
            <numerusform>PIN을 %1회 잘못 입력하여 %n분간 잠겼습니다</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>PIN 입력이 잠겨 있습니다. 약 %n분 후 다시 시도해주세요</source>
        <translation>
            <numerusform>PIN 입력이 잠겨 있습니다. 약 %n분 후 다시 시도해주세요</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+62"/>
        <source>잘못된 PIN입니다. %n번의 기회가 남았습니다.</source>
        <translation>
            <numerusform>잘못된 PIN입니다. %n번의 기회가 남았습니다.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>PIN 입력이 차단되었습니다. %n분 후 다시 시도해주세요.</source>
        <translation>
            <numerusform>PIN 입력이 차단되었습니다. %n분 후 다시 시도해주세요.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NodeActionModel</name>
    <message numerus="yes">
        <location filename="../src/board/nodeactionmodel.cpp" line="+87"/>
        <source>PIN 입력이 차단되었습니다. %n분 후 다시 시도해주세요.</source>
        <translation>
            <numerusform>PIN 입력이 차단되었습니다. %n분 후 다시 시도해주세요.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>NodeFormatting</name>
    <message numerus="yes">
        <location filename="../src/board/nodeformatting.cpp" line="+76"/>
        <source>%n분 전</source>
        <translation>
            <numerusform>%n분 전</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n시간 전</source>
        <translation>
            <numerusform>%n시간 전</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n일 전</source>
        <translation>
            <numerusform>%n일 전</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+26"/>
        <source>%n분 후 만료</source>
        <translation>
            <numerusform>%n분 후 만료</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%n시간 후 만료</source>
        <translation>
            <numerusform>%n시간 후 만료</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n일 후 만료</source>
        <translation>
            <numerusform>%n일 후 만료</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+30"/>
        <source>%n개월</source>
        <translation>
            <numerusform>%n개월</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n주</source>
        <translation>
            <numerusform>%n주</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n일</source>
        <translation>
            <numerusform>%n일</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n시간</source>
        <translation>
            <numerusform>%n시간</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TextUploadModel</name>
    <message numerus="yes">
        <location filename="../src/transfers/textuploadmodel.cpp" line="+75"/>
        <source>텍스트는 최대 %Ln자까지 업로드할 수 있습니다.</source>
        <translation>
            <numerusform>텍스트는 최대 %Ln자까지 업로드할 수 있습니다.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UploadError</name>
    <message numerus="yes">
        <location filename="../src/transfers/uploaderror.cpp" line="+11"/>
        <source>활성 파일은 %n개까지만 생성할 수 있습니다. 기존 파일을 삭제하거나 만료된 뒤 다시 시도해 주세요.</source>
        <translation>
            <numerusform>활성 파일은 %n개까지만 생성할 수 있습니다. 기존 파일을 삭제하거나 만료된 뒤 다시 시도해 주세요.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UploadNotices</name>
    <message numerus="yes">
        <location filename="../src/views/shell/uploadnotices.cpp" line="+77"/>
        <source>파일 %n개를 올렸습니다.</source>
        <translation>
            <numerusform>파일 %n개를 올렸습니다.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+13"/>
        <source>파일 %n개를 올렸습니다. 마지막 파일의 링크를 복사했습니다.</source>
        <translation>
            <numerusform>파일 %n개를 올렸습니다. 마지막 파일의 링크를 복사했습니다.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+8"/>
        <source>파일 %n개를 올렸습니다. 마지막 파일의 링크는 ‘링크 복사’를 누르면 클립보드에 복사됩니다.</source>
        <translation>
            <numerusform>파일 %n개를 올렸습니다. 마지막 파일의 링크는 ‘링크 복사’를 누르면 클립보드에 복사됩니다.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UploadSheet</name>
    <message numerus="yes">
        <location filename="../src/views/upload/uploadsheet.cpp" line="+283"/>
        <source>파일 %n개가 기다리고 있습니다. 이 업로드가 끝나면 목록에 추가됩니다.</source>
        <translation>
            <numerusform>파일 %n개가 기다리고 있습니다. 이 업로드가 끝나면 목록에 추가됩니다.</numerusform>
        </translation>
    </message>
</context>
</TS>
