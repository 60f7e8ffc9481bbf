[Telnet Custom]
emulation=2
Phone=custom.example
[SCRIPTFILE]
1=wait "login:"
2=send "guest^M"
