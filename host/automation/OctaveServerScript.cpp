//===- OctaveServerScript.cpp - The request loop run inside Octave --------===//
#include "automation/OctaveServerScript.h"

namespace zol::automation {

// Holds the Octave source of a loop that reads eight-double headers and dispatches on the first
// word until a header comes up short. A layout (5) is kept for later passes (6), which store their
// puts and then run as an execute (1) with reads. A put's data is read before the store is tried,
// so a failed store leaves the next header aligned. Reply doubles gather in out and are written
// ahead of any error text to keep replies in order. On the short path a scalar read after a silent
// command is nine doubles: 0 0 0 0, 0 1 1 0 and the value.
const char* const kServerScript =
    R"OCTAVE(function zolsim_serve (requestPath, replyPath)
  % Request loop of the host's automation server (see OctaveServerScript.h).
  % Everything runs inline and each request is read with as few calls as
  % its layout allows: here a call of any function costs more than most
  % requests. The host checks names and workspaces before it sends them.
  fin = fopen (requestPath, 'r');
  fout = fopen (replyPath, 'w');
  more off;
  % A batch system's SIGTERM reaches Octave too: it must not leave a
  % workspace dump in the folder the run was started from.
  crash_dumps_octave_core (false);
  sighup_dumps_octave_core (false);
  sigterm_dumps_octave_core (false);
  % This file and its folder go at once (the host removes them too, once
  % the loop is ready).
  self = mfilename ('fullpath');
  rmpath (fileparts (self));
  unlink ([self '.m']);
  rmdir (fileparts (self));
  % The pass layout: the puts, the command and the names read after it.
  put_names = {};
  put_shapes = zeros (0, 4);
  pass_cmd = '';
  pass_gets = {};
  % The common pass, one real put to the base workspace and one name to
  % read, runs on a short path of its own.
  simple = 0;
  put_name = '';
  put_shape = [0 0];
  get_name = '';
  fwrite (fout, [0 0 0 0], 'double');
  fflush (fout);
  while 1
    [h, count] = fread (fin, 8, 'double');
    if count < 8
      break;
    end
    op = h(1);
    if op == 6 && simple
      value = fread (fin, put_shape, 'double');
      try
        assignin ('base', put_name, value);
      catch err
        bytes = uint8 (['could not store ' put_name ': ' err.message]);
        fwrite (fout, [2 numel(bytes) 0 0], 'double');
        fwrite (fout, bytes, 'uint8');
      end
      try
        evalin ('base', pass_cmd);
        out = [0; 0; 0; 0];
      catch err
        bytes = uint8 (['??? ' err.message]);
        fwrite (fout, [0 numel(bytes) 0 0], 'double');
        fwrite (fout, bytes, 'uint8');
        out = [];
      end
      fflush (1);
      try
        value = evalin ('base', get_name);
        [r, c, p] = size (value);
        if p == 1 && isa (value, 'double') && ! issparse (value) && isreal (value)
          fwrite (fout, [out; 0; r; c; 0; value(:)], 'double');
          fflush (fout);
          continue;
        end
      catch
      end
      % Anything else is read the long way.
      op = 0;
      gets = pass_gets;
      global_gets = 0;
    end
    if op != 0
      gets = {};
      global_gets = 0;
      out = [];
    end
    if op == 6
      % A pass in the layout of the last op 5: the put data, then the
      % command and the reads after it.
      for k = 1:numel (put_names)
        sh = put_shapes(k, :);
        if sh(1) * sh(2) > 0
          value = fread (fin, sh(1:2), 'double');
          if sh(3)
            im = fread (fin, sh(1:2), 'double');
            if any (im(:) != 0)
              value = complex (value, im);
            end
          end
        else
          value = zeros (sh(1), sh(2));
        end
        try
          if sh(4)
            eval (['global ' put_names{k} '; ' put_names{k} ' = value;']);
          else
            assignin ('base', put_names{k}, value);
          end
        catch err
          bytes = uint8 (['could not store ' put_names{k} ': ' err.message]);
          fwrite (fout, [2 numel(bytes) 0 0], 'double');
          fwrite (fout, bytes, 'uint8');
        end
      end
      op = 1;
      cmd = pass_cmd;
      gets = pass_gets;
    elseif op == 5
      % A pass layout: [5 textBytes puts gets commandBytes], a row of
      % [nameBytes rows cols complex global] for each put, then the text:
      % the put names, the command and the space-separated names to read.
      sh = fread (fin, [5 h(3)], 'double')';
      text = fread (fin, [1 h(2)], 'uint8=>char');
      put_names = cell (1, h(3));
      at = 0;
      for k = 1:h(3)
        put_names{k} = text(at+1:at+sh(k, 1));
        at += sh(k, 1);
      end
      put_shapes = sh(:, 2:5);
      pass_cmd = text(at+1:at+h(5));
      at += h(5);
      pass_gets = {};
      if h(4) > 0
        pass_gets = regexp (text(at+1:end), ' ', 'split');
      end
      simple = h(3) == 1 && h(4) == 1 && all (put_shapes(1, :) == [sh(1, 2:3) 0 0]) && sh(1, 2) * sh(1, 3) > 0;
      if simple
        put_name = put_names{1};
        put_shape = put_shapes(1, 1:2);
        get_name = pass_gets{1};
      end
      continue;
    elseif op == 2
      % Put: no reply unless it fails (the host reads a failure with its
      % next request).
      name = fread (fin, [1 h(2)], 'uint8=>char');
      if h(4) * h(5) > 0
        value = fread (fin, [h(4) h(5)], 'double');
        if h(6)
          im = fread (fin, [h(4) h(5)], 'double');
          if any (im(:) != 0)
            value = complex (value, im);
          end
        end
      else
        value = zeros (h(4), h(5));
      end
      try
        if h(3)
          eval (['global ' name '; ' name ' = value;']);
        else
          assignin ('base', name, value);
        end
      catch err
        bytes = uint8 (['could not store ' name ': ' err.message]);
        fwrite (fout, [2 numel(bytes) 0 0], 'double');
        fwrite (fout, bytes, 'uint8');
        fflush (fout);
      end
      continue;
    elseif op == 1 || op == 4
      % Execute [1 commandBytes namesBytes names]: the command, then the
      % space-separated names to read after it; 4: the version text.
      cmd = '';
      if h(2) + h(3) > 0
        text = fread (fin, [1 h(2)+h(3)], 'uint8=>char');
        cmd = text(1:h(2));
        if h(4) == 1
          gets = {text(h(2)+1:end)};
        elseif h(4) > 1
          gets = regexp (text(h(2)+1:end), ' ', 'split');
        end
      end
    elseif op == 3
      gets = {fread(fin, [1 h(2)], 'uint8=>char')};
      global_gets = h(3) != 0;
    end
    % The reply: doubles collect in out, text goes out as it comes.
    if op == 1 || op == 4
      try
        if op == 4
          v = sscanf (version (), '%d.%d.%d');
          v(end+1:3) = 0;
          text = sprintf ("ans =\n\n%d.%d.%d.0 (R%d)\n\n", v(1), v(2), v(3), v(1));
        else
          evalin ('base', cmd);
          text = '';
        end
      catch err
        text = ['??? ' err.message];
      end
      fflush (1);
      if isempty (text)
        out = [0; 0; 0; 0];
      else
        bytes = uint8 (text);
        fwrite (fout, [0 numel(bytes) 0 0], 'double');
        fwrite (fout, bytes, 'uint8');
      end
    end
    for k = 1:numel (gets)
      name = gets{k};
      try
        if global_gets
          if ! any (strcmp (name, who ('global')))
            error ('''%s'' undefined', name);
          end
          eval (['global ' name '; value = ' name ';']);
        else
          value = evalin ('base', name);
        end
        if ! isa (value, 'double') || issparse (value)
          if ! (isnumeric (value) || islogical (value) || ischar (value))
            error ('%s is a %s, not a numeric matrix', name, class (value));
          end
          value = double (full (value));
        end
        [r, c, p] = size (value);
        if p != 1
          error ('%s has %d dimensions; only matrices can be read', name, ndims (value));
        end
      catch err
        bytes = uint8 (err.message);
        fwrite (fout, [out; 1; numel(bytes); 0; 0], 'double');
        fwrite (fout, bytes, 'uint8');
        out = [];
        continue;
      end
      if iscomplex (value)
        out = [out; 0; r; c; 1; real(value)(:); imag(value)(:)];
      else
        out = [out; 0; r; c; 0; value(:)];
      end
    end
    fwrite (fout, out, 'double');
    fflush (fout);
  end
end
)OCTAVE";

}  // namespace zol::automation
