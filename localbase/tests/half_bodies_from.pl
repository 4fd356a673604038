#!/usr/bin/perl
# half_bodies_from.pl PORT KEY COUNT HOLD ADDRESS...: from each loopback
# ADDRESS, opens COUNT connections to 127.0.0.1:PORT that each send a whole
# head with the public key and then half of a chunked body to the token
# route, and nothing more. Prints "ready N" once all are sent, holds them for
# HOLD seconds, then prints, for each address, how many of its connections
# were answered, and with which status line ("answered ADDRESS N STATUS").
# Used by the load tests, which need more addresses than bash's /dev/tcp.
use strict;
use warnings;
use IO::Socket::INET;
use IO::Select;

my ($port, $key, $count, $hold, @addresses) = @ARGV;
die "usage: $0 PORT KEY COUNT HOLD ADDRESS...\n" unless $hold && @addresses;
$| = 1;
my $body = '{"refresh_token":"xxxxxxxxxxxxxxxxxxxxxxxx"}';
my $half = substr($body, 0, length($body) / 2);
my %sockets;
for my $address (@addresses) {
    for (1 .. $count) {
        my $s = IO::Socket::INET->new(PeerAddr => '127.0.0.1', PeerPort => $port, LocalAddr => $address,
                                      Proto => 'tcp') or die "connect from $address: $!\n";
        print $s "POST /auth/v1/token?grant_type=refresh_token HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            . "apikey: $key\r\nAuthorization: Bearer $key\r\nContent-Type: application/json\r\n"
            . "Transfer-Encoding: chunked\r\n\r\n" . sprintf("%x\r\n", length $body) . $half;
        push @{$sockets{$address}}, $s;
    }
}
print "ready ", $count * @addresses, "\n";
sleep $hold;
for my $address (@addresses) {
    my %statuses;
    for my $s (@{$sockets{$address}}) {
        next unless IO::Select->new($s)->can_read(0);
        my $line = <$s>;
        next unless defined $line;
        $line =~ s/\r?\n$//;
        $statuses{$line}++;
    }
    print "answered $address $statuses{$_} $_\n" for sort keys %statuses;
}
