#!/usr/bin/perl
# Reads tmux capture-pane -e output; writes the screen as the user sees it:
# characters shown in the line-drawing set (between SO and SI) as the lines
# they draw, colour codes left out.
my %line = (l => "\x{250c}", k => "\x{2510}", m => "\x{2514}", j => "\x{2518}", q => "\x{2500}", x => "\x{2502}",
            t => "\x{251c}", u => "\x{2524}", v => "\x{2534}", w => "\x{252c}", n => "\x{253c}");
binmode STDOUT, ':utf8';
# The set stays switched from one line to the next.
my $alt = 0;
while (<STDIN>) {
  my $out = '';
  for my $piece (split /(\e\[[0-9;]*m|\x0e|\x0f)/) {
    if ($piece eq "\x0e") { $alt = 1 } elsif ($piece eq "\x0f") { $alt = 0 }
    elsif ($piece =~ /^\e\[/) { }
    elsif ($alt) { $out .= join '', map { $line{$_} // $_ } split //, $piece }
    else { utf8::decode($piece); $out .= $piece }
  }
  print $out;
}
